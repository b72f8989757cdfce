#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class PickerViewDataSource;
class PickerViewDelegate;
class QListWidget;

// The phone's wheel picker stood in for by one list per component, side by side. The selected
// row of each list is the wheel's chosen row and is kept in the middle of the list.
class PickerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultRowHeight = 44;

    explicit PickerView(QWidget *parent = nullptr);
    ~PickerView() override;

    // Neither is retained.
    PickerViewDataSource *dataSource() const;
    void setDataSource(PickerViewDataSource *dataSource);
    PickerViewDelegate *delegate() const;
    void setDelegate(PickerViewDelegate *delegate);

    int numberOfComponents() const { return int(m_lists.size()); }
    int numberOfRowsInComponent(int component) const;
    // The view of a row made by the delegate, or nullptr.
    QWidget *viewForRow(int row, int forComponent) const;
    QString titleForRow(int row, int forComponent) const;

    // Rebuilds the rows from the data source and delegate, keeping selections that still fit.
    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int inComponent, bool animated);

    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows);
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);

    // The list standing for a component (tests tap its rows).
    QListWidget *listForComponent(int component) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillComponent(int component);
    void layoutComponents();
    void userSelected(int component, int row);

    PickerViewDataSource *m_dataSource = nullptr;
    std::weak_ptr<void> m_dataSourceToken;
    PickerViewDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateToken;
    QList<QListWidget *> m_lists;
    bool m_showsSelectionIndicator = false;
    qreal m_alpha = 1.0;
    bool m_selectingInCode = false;
};
