#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/navigation/ViewController.h"

// The one application window, of the device's screen size in points: a status-bar strip on top
// and the content area below it. The root screen fills the content area; modal screens cover it
// in the same window; alerts and action sheets lie above everything.
class ApplicationWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int statusBarHeight = 20;

    explicit ApplicationWindow(QWidget *parent = nullptr);

    // Takes the screen (the window owns it) and shows its view in the content area; a visible
    // window makes it appear at once.
    void setRootViewController(ViewController *controller);
    ViewController *rootViewController() const { return m_root; }
    // Shows the window, makes it active (so that text inputs take focus) and lets the root
    // screen appear.
    void makeKeyAndVisible();

    // The content area in window coordinates.
    QRect contentRect() const;
    QWidget *statusBar() const { return m_statusBar; }
    // The time the status bar shows ("h:mm", local time of Clock::current()); it turns to the
    // next minute when that minute begins.
    QString statusBarClockText() const;
    QWidget *contentArea() const { return m_contentArea; }
    // Puts a modal screen's view above the content area's other views.
    void addModalView(QWidget *view);
    // Puts an overlay (alert, action sheet) above everything, over the whole window.
    void addOverlay(QWidget *overlay);

    // Follows the device's screen size for the current orientation.
    void updateGeometryForOrientation();

    // Shows the window in front of the others and gives it the keyboard (a second start of the
    // program asks for it).
    void bringToFront();

    // The window's keys: Escape presses the front alert's cancel button, else goes back
    // (Navigator::goBack); Ctrl+Q quits the application.
    void escape();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutContent();

    QWidget *m_statusBar;
    QWidget *m_contentArea;
    QPointer<ViewController> m_root;
};
