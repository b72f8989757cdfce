#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class NavigationItem;
#include <QLabel>
#include <QToolButton>

// The bar on top of a navigation stack: the top screen's navigation item, with a back button
// when a screen lies below it and the item has no left item of its own.
class NavigationBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);

    // Shows the item; a null backTitle means no back button.
    void setItem(NavigationItem *item, const QString &backTitle);
    NavigationItem *item() const;

    // What the bar shows (tests and screens look at them).
    QString titleText() const;
    QToolButton *backButton() const { return m_backButton; }
    QWidget *leftWidget() const { return m_left; }
    QWidget *rightWidget() const { return m_right; }

Q_SIGNALS:
    void backPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void clearWidgets();
    void layoutWidgets();

    QColor m_tint;
    QPointer<NavigationItem> m_item;
    QString m_backTitle;
    QPointer<QLabel> m_titleLabel;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    QPointer<QToolButton> m_backButton;
    // Views that belong to items (custom and title views): given back, never destroyed here.
    QList<QPointer<QWidget>> m_borrowed;
};
