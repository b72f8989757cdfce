/*
 * Shows one centred status line and keeps it in step with the shared OfferWall's connection
 * attempt. loadView builds the label, viewDidLoad starts the connection and a 100 ms timer, and
 * followConnection reads the wall's last outcome on each tick until one is finished. loadView has
 * to come before viewDidLoad, which writes to the label at once.
 */
#include "OfferWallController.h"

#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"

#include "platform/foundation/Localizer.h"
#include "platform/services/OfferWall.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

OfferWallController::OfferWallController(QObject *parent) : ViewController(parent)
{
    setTitle(Localizer::localizedString(QStringLiteral("Earn Credits")));
}

bool OfferWallController::persistView(QVariantMap &)
{
    return false;
}

bool OfferWallController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    return ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void OfferWallController::loadView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, GlobalStyleSheet::current()->darkBackgroundColor());
    palette.setColor(QPalette::WindowText, Qt::white);
    view->setPalette(palette);
    auto *layout = new QVBoxLayout(view);
    m_status = new QLabel(view);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    setView(view);
}

void OfferWallController::viewDidLoad()
{
    m_status->setText(Localizer::localizedString(QStringLiteral("offer_wall_loading")));
    OfferWall &wall = OfferWall::sharedInstance();
    wall.configure(Configuration::offerWallUrl());
    wall.connect(Configuration::offerWallApplicationId());
    m_poll = new QTimer(this);
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &OfferWallController::followConnection);
    m_poll->start();
    // An outcome that is already finished shows at once instead of after the first 100 ms. This
    // call has to follow the creation of m_poll, which followConnection stops.
    followConnection();
}

void OfferWallController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void OfferWallController::followConnection()
{
    const std::optional<EndpointOutcome> outcome = OfferWall::sharedInstance().lastOutcome();
    // No outcome yet, or one still under way, leaves the loading text and the timer as they are
    // for the next tick.
    if (!outcome || !outcome->isFinished() || !m_status)
        return;
    m_poll->stop();
    // Every finished result other than Succeeded reads as unavailable.
    const bool ready = outcome->result == EndpointOutcome::Result::Succeeded;
    m_status->setText(ready ? Localizer::localizedString(QStringLiteral("offer_wall_ready"))
                            : Localizer::localizedString(QStringLiteral("offer_wall_unavailable")));
}
