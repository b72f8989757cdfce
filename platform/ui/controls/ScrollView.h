#pragma once

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QVariantAnimation;

// A plain vertical scroll view: a content view taller than the frame, moved by the mouse wheel
// (a notch is a line; a touchpad's pixels are pixels), by the keyboard (arrows a line, Page Up/Down
// and space a page, Home/End the ends) and by a vertical drag that starts on the content (not on a
// control that takes the press). Screens put their subviews on contentView() in content coordinates
// and set the content size, or let sizeContentToFit() take the bottom of the lowest subview.
//
// The content inset adds room around the content that can be scrolled to; with
// setAdjustsForKeyboard the bottom inset follows the part of the view that the keyboard covers,
// and a focused input inside the content is scrolled into the part left visible (also whenever
// an input inside takes the focus). The offset stays between -inset.top and
// contentHeight + inset.bottom - frame height. Main thread only.
class ScrollView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int lineStep = 40;

    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    QWidget *contentView() const { return m_content; }
    QSize contentSize() const { return m_contentSize; }
    // The width follows the frame; the height is the scrollable height of the content.
    void setContentSize(const QSize &size);
    // The content's height becomes the bottom of its lowest visible subview.
    void sizeContentToFit();

    QPoint contentOffset() const { return m_offset; }
    void setContentOffset(const QPoint &offset, bool animated = false);
    int maximumOffset() const;
    int minimumOffset() const;

    // Painted behind the content; transparent (the default) lets what holds the view show.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    QMargins contentInset() const { return m_inset; }
    void setContentInset(const QMargins &inset);
    bool adjustsForKeyboard() const { return m_adjustsForKeyboard; }
    void setAdjustsForKeyboard(bool adjusts);

    // Scrolls the least that shows the rectangle (content coordinates); a rectangle taller than
    // the visible part shows its top.
    void scrollRectToVisible(const QRect &rect, bool animated = false);
    // Scrolls the focused widget inside the content into view; answers whether there was one.
    bool scrollFirstResponderToVisible(bool animated = false);
    // The height of the frame that is not under the keyboard.
    int visibleHeight() const;

Q_SIGNALS:
    void didScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void stopAnimation();
    void applyOffset();
    void focusChanged(QWidget *old, QWidget *now);
    void keyboardChanged(const QRect &bounds, bool showing);

    QWidget *m_content;
    QColor m_backgroundColor = Qt::transparent;
    QSize m_contentSize;
    QPoint m_offset;
    QMargins m_inset;
    int m_keyboardInset = 0;
    bool m_adjustsForKeyboard = false;
    QVariantAnimation *m_animation = nullptr;
    qreal m_wheelPixels = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_pressOffset;
};
