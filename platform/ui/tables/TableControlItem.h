#pragma once

#include "TableItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Switch;
class TableView;

// A row with a caption and a live control at its right (a switch, a slider, a text field). The
// item owns the control; the cell that shows the row only borrows it, so the control keeps its
// state while cells are reused.
class TableControlItem : public TableItem
{
public:
    static std::shared_ptr<TableControlItem> itemWithCaption(const QString &caption,
                                                             QWidget *control);
    // A settings row with an on/off switch; the screen listens to switchControl()'s
    // valueChanged for the user's changes.
    static std::shared_ptr<TableControlItem> itemWithCaptionAndSwitch(const QString &caption,
                                                                      bool on);
    ~TableControlItem() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QWidget *control() const { return m_control; }
    // The control as a switch, or nullptr when it is another kind of control.
    Switch *switchControl() const;
    // Takes the control; a previous control is destroyed.
    void setControl(QWidget *control);

    // The table that last showed the row (set by the row's cell); not retained.
    TableView *hostTable() const;
    void setHostTable(TableView *table);
    // Scrolls the host table so that the whole row is on screen, which puts the control in a
    // cell; answers whether the row was found.
    bool scrollIntoView();

private:
    QString m_caption;
    QPointer<QWidget> m_control;
    QPointer<TableView> m_hostTable;
};
