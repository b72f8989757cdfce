#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class BarButtonItem;

// A bar of items laid out left to right; flexible spaces share the free width and fixed spaces
// take their item's width.
class Toolbar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 44;

    explicit Toolbar(QWidget *parent = nullptr);

    QList<BarButtonItem *> items() const;
    void setItems(const QList<BarButtonItem *> &items);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    // A translucent bar lets what lies beneath show through.
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    // The widget shown for an item, or nullptr (spaces, items not on the bar).
    QWidget *widgetForItem(const BarButtonItem *item) const;

    // The width that shows every item whole: the buttons' natural widths, the fixed spaces and
    // the margins at both ends and between items. A narrower bar squeezes its buttons rather
    // than push any past its right edge.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutWidgets();

    QColor m_tint;
    bool m_translucent = false;
    QList<QPointer<BarButtonItem>> m_items;
    QList<QPointer<QWidget>> m_widgets; // one per item, null for spaces
    QList<QPointer<QWidget>> m_borrowed;
};
