#pragma once

#include "TableViewCell.h"

#include <QDateTime>

// Draws a message item: the picture at the left, the bold title with the timestamp at the
// right, the caption, and up to two lines of the message text.
class TableMessageItemCell : public TableViewCell
{
    Q_OBJECT

public:
    static constexpr int imageSide = 34;

    explicit TableMessageItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;

    QLabel *titleLabel() { return textLabel(); }
    QLabel *captionLabel() const { return m_captionLabel; }
    QLabel *timestampLabel() const { return m_timestampLabel; }
    // The message text; the cell's detail text label.
    QLabel *messageLabel() { return detailTextLabel(); }

    static QFont titleFont();
    static QFont captionFont();
    static QFont messageFont();
    static QFont timestampFont();
    // Today's messages show their time, older ones their date, in local time.
    virtual QString formatTimestamp(const QDateTime &timestamp) const;

private:
    // Fonts and colours of the four labels from the style sheet.
    void applyLabelStyles();

    QLabel *m_captionLabel;
    QLabel *m_timestampLabel;
};
