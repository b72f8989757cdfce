/*
 * Builds a full-screen modal view from two layers, a background picture and a styled container
 * raised above it. The picture follows the skin: it is loaded with the view and again at each skin
 * notification. Appearing and rotating re-frame only the background, while the container gets its
 * rectangle when the view is loaded. Appearance and closing go to a weakly held delegate, which
 * the constructor takes from a process-wide pointer, so the application delegate has to be
 * registered before a controller is made.
 */
#include "KolvoController.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/styles/Themer.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/InnerShadowStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyledView.h"

namespace {

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation. The QPointer turns null by itself when the object is destroyed.
QPointer<QObject> &applicationDelegateObject()
{
    static QPointer<QObject> object;
    return object;
}

} // namespace

KolvoController::KolvoController(QObject *parent) : ViewController(parent)
{
    m_containerStyle =
        Style::chain({ShapeStyle::make(Shape::roundedRectangle(10.5)),
                      SolidFillStyle::make(QColor::fromRgbF(0, 0, 0, 0.5f)),
                      InnerShadowStyle::make(QColor::fromRgbF(0, 0, 0, 0.5f), 6, QPointF(1, 1)),
                      SolidBorderStyle::make(QColor(122, 193, 66), 2)});
    // The cast gives null when no object is registered or when it does not implement the delegate
    // interface; the controller then starts without a delegate.
    setDelegate(dynamic_cast<KolvoControllerDelegate *>(applicationDelegate()));
}

KolvoController::~KolvoController()
{
    // The observer's lambda captures this, so it must not outlive the controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KolvoController::setApplicationDelegate(QObject *applicationDelegate)
{
    applicationDelegateObject() = applicationDelegate;
}

QObject *KolvoController::applicationDelegate()
{
    return applicationDelegateObject().data();
}

KolvoControllerDelegate *KolvoController::delegate() const
{
    return m_delegate.get();
}

void KolvoController::setDelegate(KolvoControllerDelegate *delegate)
{
    m_delegate.set(delegate);
}

QRect KolvoController::containerRect() const
{
    const QSize screen = Device::current().screenSize();
    // On a screen 320 wide the container is 300 wide (320 - 20); the height loses the same 20 and
    // the status bar besides.
    return QRect(10, 10, screen.width() - 20,
                 screen.height() - ApplicationWindow::statusBarHeight - 20);
}

void KolvoController::loadView()
{
    ViewController::loadView();
    QWidget *root = view();
    // Clear, so that only the background picture and the container show.
    root->setAutoFillBackground(false);

    m_backgroundView = new URLImageView(root);
    m_backgroundView->setGeometry(root->rect());

    m_roundedContainer = new StyledView(root);
    m_roundedContainer->setStyleChain(m_containerStyle);
    m_roundedContainer->setGeometry(containerRect());
    m_roundedContainer->raise();

    // Removing first keeps a single registration if the view is loaded again; otherwise one change
    // of skin would run the handler twice.
    NotificationCenter::defaultCenter().removeObserver(this, Settings::kSkinChangedNotification);
    NotificationCenter::defaultCenter().addObserver(
        this, Settings::kSkinChangedNotification,
        [this](const Notification &) { skinDidChange(); });
    // The notification reports later changes only, so the current skin is applied by hand. The
    // call comes last because it needs the background view.
    skinDidChange();
}

void KolvoController::skinDidChange()
{
    // The skin can change while there is no view; the next loadView() then picks up the skin of
    // that moment.
    if (!m_backgroundView)
        return;
    const QVariant background =
        Settings::sharedInstance().skin().value(QStringLiteral("background"));
    // An absent entry or a value of another type becomes a null name instead of being converted to
    // text.
    const QString name =
        background.typeId() == QMetaType::QString ? background.toString() : QString();
    m_backgroundView->setImage(HiResImage::imageNamed(name));
}

void KolvoController::frameBackground()
{
    if (m_backgroundView && isViewLoaded())
        m_backgroundView->setGeometry(
            Themer::backgroundRectFromBounds(QRectF(view()->rect())).toRect());
}

void KolvoController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // loadView() gave the background the plain bounds of the root; the themed rectangle is worked
    // out here, from the bounds at the time of appearing.
    frameBackground();
}

void KolvoController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                double duration)
{
    ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    frameBackground();
}

void KolvoController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (KolvoControllerDelegate *target = delegate())
        target->kolvoControllerDidAppear(this);
}

void KolvoController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (KolvoControllerDelegate *target = delegate())
        target->kolvoControllerDidDisappear(this);
}

void KolvoController::dismiss()
{
    KolvoControllerDelegate *target = delegate();
    if (target && target->shouldDismissKolvoController(this))
        target->dismissKolvoController(this);
}

bool KolvoController::persistView(QVariantMap &state)
{
    if (!m_persists)
        return false;
    return ViewController::persistView(state);
}

bool KolvoController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    return orientation == Orientation::Portrait;
}
