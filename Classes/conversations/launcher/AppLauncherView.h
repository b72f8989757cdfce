#pragma once

#include "platform/ui/controls/LauncherView.h"

// The features grid: a launcher without edit mode. Holding an icon never starts editing, so the
// icons can be neither moved nor deleted; a tap still chooses the item. Main thread only.
class AppLauncherView : public LauncherView
{
    Q_OBJECT

public:
    explicit AppLauncherView(QWidget *parent = nullptr);

    void beginEditing() override {}
    void endEditing() override {}

protected:
    void buttonTouchedDown(LauncherButton *) override {}
    void buttonTouchedUpOutside(LauncherButton *) override {}
};
