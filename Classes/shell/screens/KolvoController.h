#pragma once

#include "KolvoControllerDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"

#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/styles/StyledView.h"

#include <QPointer>
#include <QRect>

#include <memory>

class Style;

// The base of the full-screen modal screens (welcome, terms, compose): the skin's background
// picture over the whole view, a rounded translucent container inset from the screen's edges
// into which a subclass puts its content, and closing left to a delegate, which is the
// application delegate when that implements KolvoControllerDelegate. Portrait only; not saved
// by the navigator unless `persists` is set. Main thread only.
class KolvoController : public ViewController
{
    Q_OBJECT

public:
    explicit KolvoController(QObject *parent = nullptr);
    ~KolvoController() override;

    // The application's delegate object, offered to every KolvoController made afterwards.
    // Not retained.
    static void setApplicationDelegate(QObject *applicationDelegate);
    static QObject *applicationDelegate();

    // Null once the delegate is destroyed.
    KolvoControllerDelegate *delegate() const;
    void setDelegate(KolvoControllerDelegate *delegate);

    // The screen for the current orientation less the status bar, inset by 10 on every side.
    QRect containerRect() const;
    std::shared_ptr<Style> containerStyle() const { return m_containerStyle; }
    // Made by the view; null before.
    StyledView *roundedContainer() const { return m_roundedContainer; }
    URLImageView *backgroundView() const { return m_backgroundView; }

    bool persists() const { return m_persists; }
    void setPersists(bool persists) { m_persists = persists; }
    bool persistView(QVariantMap &state) override;

    // Closes through the delegate when it agrees; otherwise nothing happens.
    void dismiss();

    // Shows the bundle picture named by the skin's "background" entry (none without one).
    virtual void skinDidChange();

    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void frameBackground();

    WeakDelegate<KolvoControllerDelegate> m_delegate;
    std::shared_ptr<Style> m_containerStyle;
    QPointer<StyledView> m_roundedContainer;
    QPointer<URLImageView> m_backgroundView;
    bool m_persists = false;
};
