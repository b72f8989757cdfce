#pragma once

#include "TableItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// A row with a caption and a live control at its right (a switch, a slider, a text field). The
// item owns the control; the cell that shows the row only borrows it, so the control keeps its
// state while cells are reused.
class TableControlItem : public TableItem
{
public:
    static std::shared_ptr<TableControlItem> itemWithCaption(const QString &caption,
                                                             QWidget *control);
    // A switch stand-in: a check box whose checked state is the switch's on state.
    static std::shared_ptr<TableControlItem> itemWithCaptionAndSwitch(const QString &caption,
                                                                      bool on);
    ~TableControlItem() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QWidget *control() const { return m_control; }
    // Takes the control; a previous control is destroyed.
    void setControl(QWidget *control);

private:
    QString m_caption;
    QPointer<QWidget> m_control;
};
