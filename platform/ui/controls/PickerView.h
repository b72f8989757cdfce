#pragma once

#include "platform/ui/app/DelegateLifetime.h"
#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class PickerViewDataSource;
class PickerViewDelegate;
class PickerWheel;

// The phone's wheel picker: one wheel per component, side by side in a dark frame, each wheel's
// chosen row resting in the band across the middle. The band stays where it is through layout,
// resizing and restyling, and so does the chosen row in it.
//
// The user turns a wheel with the mouse wheel or the Up/Down keys (one row at a time), drags it,
// clicks a row to bring it into the band, or types the start of a row's title; Left and Right
// move the keys to the neighbouring wheel. The delegate hears of each choice once, when the
// wheel has come to rest on another row; selectRow in code is silent.
class PickerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultRowHeight = 44;
    // The frame beside the wheels and between two of them.
    static constexpr int frameMargin = 10;
    static constexpr int wheelGap = 4;

    explicit PickerView(QWidget *parent = nullptr);
    ~PickerView() override;

    // Neither is retained.
    PickerViewDataSource *dataSource() const;
    void setDataSource(PickerViewDataSource *dataSource);
    PickerViewDelegate *delegate() const;
    void setDelegate(PickerViewDelegate *delegate);

    int numberOfComponents() const { return int(m_wheels.size()); }
    int numberOfRowsInComponent(int component) const;
    // The view of a row made by the delegate, or nullptr.
    QWidget *viewForRow(int row, int forComponent) const;
    QString titleForRow(int row, int forComponent) const;
    bool isRowEnabled(int row, int forComponent) const;

    // Rebuilds the rows from the data source and delegate, keeping selections that still fit.
    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int inComponent, bool animated);

    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows);
    qreal alpha() const { return m_alpha; }
    // Alpha 0 hides the picker (see Animation::setAlpha).
    void setAlpha(qreal alpha);
    // Titles sit on the left of their wheel unless told otherwise.
    void setTitleAlignment(Qt::Alignment alignment, int forComponent);
    // Whether a click or Tab gives the wheels the keyboard (on by default). A screen whose hidden
    // field holds the keyboard for the wheel's type-ahead turns it off.
    void setWheelsTakeFocus(bool take);

    // Where a row is drawn now, and the band in which a component's chosen row rests, in the
    // picker's coordinates.
    QRect rectForRow(int row, int inComponent) const;
    QRect selectionBandForComponent(int component) const;
    // The wheel standing for a component.
    PickerWheel *wheelForComponent(int component) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class PickerGlass;
    void fillComponent(int component);
    void layoutComponents();

    PickerViewDataSource *m_dataSource = nullptr;
    std::weak_ptr<void> m_dataSourceToken;
    WeakDelegate<PickerViewDelegate> m_delegate;
    QList<PickerWheel *> m_wheels;
    QHash<int, Qt::Alignment> m_alignments;
    QWidget *m_glass = nullptr;
    bool m_showsSelectionIndicator = false;
    bool m_wheelsTakeFocus = true;
    qreal m_alpha = 1.0;
};
