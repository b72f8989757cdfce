#pragma once

#include "platform/ui/navigation/NavigationBar.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

// Expects every button on both sides of `bar` to lie whole inside `window` and inside its own
// side, at no less than the width it asks for. Answers how many buttons each side holds (left,
// right), so that a test can say which it expected.
inline std::pair<int, int> expectBarButtonsWhole(const NavigationBar &bar, const QWidget &window)
{
    int counts[2] = {0, 0};
    int index = 0;
    for (QWidget *side : {bar.leftWidget(), bar.rightWidget()}) {
        EXPECT_NE(side, nullptr);
        if (!side) {
            ++index;
            continue;
        }
        for (QAbstractButton *button : side->findChildren<QAbstractButton *>()) {
            SCOPED_TRACE(button->text().toStdString());
            const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(inWindow))
                << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x"
                << inWindow.height();
            const QRect inSide(button->mapTo(side, QPoint(0, 0)), button->size());
            EXPECT_TRUE(side->rect().contains(inSide))
                << inSide.x() << " + " << inSide.width() << " in " << side->width();
            EXPECT_GE(button->width(), button->sizeHint().width());
            ++counts[index];
        }
        ++index;
    }
    return {counts[0], counts[1]};
}
