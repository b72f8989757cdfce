#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// The column of section letters at a table's right edge. A touch on a letter (or a drag over
// the letters) reports that letter's index; the search mark is drawn as a magnifying glass.
class TableSectionIndexView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int indexWidth = 30;

    explicit TableSectionIndexView(QWidget *parent = nullptr);

    QStringList titles() const { return m_titles; }
    void setTitles(const QStringList &titles);
    // The letter under a point in this view's coordinates, or -1.
    int indexAt(const QPoint &point) const;
    // The rectangle a letter is drawn in.
    QRect rectForIndex(int index) const;
    void setHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void touch(const QPoint &point);

    QStringList m_titles;
    std::function<void(int)> m_handler;
    int m_lastIndex = -1;
    bool m_touching = false;
};
