#pragma once

#include "platform/ui/navigation/Toolbar.h"

// A toolbar that draws no bar: its items sit on whatever lies behind it, which lets a screen put
// several bar buttons into one slot of its navigation bar.
class UIToolbarExt : public Toolbar
{
    Q_OBJECT

public:
    explicit UIToolbarExt(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
