#pragma once

#include "ViewController.h"

class QButtonGroup;

// Screens side by side under a tab bar; each tab shows its screen's tab bar item. The
// controller owns its screens.
class TabBarController : public ViewController
{
    Q_OBJECT

public:
    static constexpr int barHeight = 49;

    explicit TabBarController(QObject *parent = nullptr);

    QList<ViewController *> viewControllers() const;
    void setViewControllers(const QList<ViewController *> &controllers);
    int selectedIndex() const { return m_selectedIndex; }
    // Shows the tab's screen; an index out of range changes nothing.
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;
    // Selects the first tab whose item carries the tag; answers whether one did.
    bool selectTabWithTag(int tag);

    // The tab bar's button for a tab (tests press it).
    QWidget *tabButton(int index) const;
    void layoutViews();

Q_SIGNALS:
    // A tab became the selected one (by the user or by code).
    void selectedIndexChanged(int index);

protected:
    void loadView() override;
    ViewController *appearanceChild() const override { return selectedViewController(); }

private:
    void rebuildTabBar();

    QList<QPointer<ViewController>> m_controllers;
    int m_selectedIndex = -1;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_tabBar;
    QList<QPointer<QWidget>> m_buttons;
};
