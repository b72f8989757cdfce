#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// One wheel of a picker: rows that turn past a band in the middle of the wheel, the chosen row
// resting in the band. Its position is kept in rows (the row at the band's centre), so a change
// of size, row height or font leaves the chosen row in the band.
//
// The user turns it one row per mouse-wheel notch or Up/Down key (Page Up/Down a wheelful,
// Home/End to the ends), drags it, clicks a row to bring it into the band, or types the start of
// a row's title. Every such change ends with rowSettled once the wheel has come to rest on a row
// other than the one it last rested on; a selection in code is silent.
class PickerWheel : public QWidget
{
    Q_OBJECT

public:
    explicit PickerWheel(QWidget *parent = nullptr);
    ~PickerWheel() override;

    // Replaces the rows. The wheel takes ownership of the views (nullptr for a titled row); the
    // chosen row stays where it still exists, else the last row is chosen.
    void setRows(const QStringList &titles, const QList<QWidget *> &views,
                 const QList<bool> &enabled, int rowHeight);

    int count() const { return int(m_titles.size()); }
    int rowHeight() const { return m_rowHeight; }
    QString title(int row) const { return m_titles.value(row); }
    QWidget *view(int row) const { return m_views.value(row); }
    bool isRowEnabled(int row) const { return m_enabled.value(row, true); }

    // The row the wheel rests on, or is turning to; -1 without rows.
    int selectedRow() const { return m_selected; }
    void selectRow(int row, bool animated);

    Qt::Alignment titleAlignment() const { return m_alignment; }
    void setTitleAlignment(Qt::Alignment alignment);

    // The font of titled rows, and the width a wheel needs to show `title` whole.
    QFont titleFont() const;
    int widthToShowTitle(const QString &title) const;

    // Where a row is drawn now, in the wheel's coordinates.
    QRect rectForRow(int row) const;
    // The band in which the chosen row comes to rest.
    QRect bandRect() const;
    // The row drawn at a point, or -1.
    int rowAt(const QPoint &point) const;
    // True while the wheel is not turning or being dragged.
    bool isSettled() const;

Q_SIGNALS:
    // The user's turn came to rest on another row.
    void rowSettled(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void turnTo(int row, bool animated);
    void setOffset(qreal offset);
    void settle();
    void placeRowViews();
    bool typeAhead(const QString &text);
    qreal rowCentre(int row) const;

    QStringList m_titles;
    QList<QWidget *> m_views;
    QList<bool> m_enabled;
    int m_rowHeight = 44;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_selected = -1;
    // The row last reported to the owner, or last chosen in code.
    int m_rested = -1;
    qreal m_offset = 0;
    QVariantAnimation *m_turn = nullptr;
    int m_wheelDelta = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    qreal m_pressOffset = 0;
    bool m_keysInUse = false;
    QString m_typed;
    QElapsedTimer m_lastTyped;
};
