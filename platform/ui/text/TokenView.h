#pragma once

#include "platform/ui/tables/TableItem.h"

#include <QWidget>

// One token of a token field: a rounded chip with the label of its object, drawn highlighted
// while selected. A tap on it is reported with `tapped`; the field decides what it selects.
class TokenView : public QWidget
{
    Q_OBJECT

public:
    explicit TokenView(QWidget *parent = nullptr);

    TableItemPtr object() const { return m_object; }
    void setObject(const TableItemPtr &object) { m_object = object; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    // The label as the chip draws it: whole when it fits the chip's width, else elided.
    QString shownLabel() const;

Q_SIGNALS:
    void tapped();

protected:
    // Colours of the chip; subclasses may draw another look.
    virtual QColor fillColor() const;
    virtual QColor borderColor() const;
    virtual QColor textColor() const;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TableItemPtr m_object;
    QString m_label;
    bool m_selected = false;
    bool m_pressed = false;
};
