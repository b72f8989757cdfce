#pragma once

#include "Classes/shell/screens/WebController.h"

// The international coverage page (on the configured coverage site) in the web screen, loaded
// again each time the screen comes on screen.
class InternationalCoverageController : public WebController
{
    Q_OBJECT

public:
    explicit InternationalCoverageController(QObject *parent = nullptr);

protected:
    void viewWillAppear(bool animated) override;
};
