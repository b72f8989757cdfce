#pragma once

#include "TableViewCell.h"

class ActivityIndicatorView;

// Draws an activity item: a spinning indicator before the text, centred in the row.
class TableActivityItemCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableActivityItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    ActivityIndicatorView *activityIndicator() const { return m_spinner; }

private:
    ActivityIndicatorView *m_spinner;
};
