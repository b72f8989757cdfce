#pragma once

#include "AppPickerTextField.h"

#include <QPoint>
#include <QScrollArea>
#include <QSize>

#include <cstdint>

// The compose screen's scroll view around the "To:" field: the field is its content, so the
// content size is the field's size. Offsets set while the ignore depth is above 0 (the field
// takes the focus inside such a bracket) and offsets above the content's top are dropped, so the
// screen alone decides where the field sits. Scroll bars stay hidden; the user still scrolls by
// wheel or drag. Main thread only.
class ComposeControllerScrollView : public QScrollArea, public ScrollIgnoring
{
    Q_OBJECT

public:
    explicit ComposeControllerScrollView(QWidget *parent = nullptr);

    void startIgnoringScroll() override;
    void stopIgnoringScroll() override;
    int ignoreScrollDepth() const { return m_ignoreScrollDepth; }

    QPoint contentOffset() const;
    void setContentOffset(const QPoint &offset, bool animated = false);
    QSize contentSize() const;
    void setContentSize(const QSize &size);
    // To the last line of the content: y = content height - view height, or 0 when negative.
    void scrollToBottom();

private:
    std::int8_t m_ignoreScrollDepth = 0;
};
