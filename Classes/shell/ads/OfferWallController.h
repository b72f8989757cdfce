#pragma once

#include "platform/ui/navigation/ViewController.h"

#include <QPointer>

class QLabel;
class QTimer;

// "Earn Credits": the offer-wall network's screen. Loading the view shows the navigation bar on
// the dark background and connects this application (its configured id; nothing that names the
// device) to the offer wall's endpoint; the text under the title follows the connection: offers
// loading, ready, or not available. Nothing in the application opens it. Never restored
// after a relaunch. Main thread only.
class OfferWallController : public ViewController
{
    Q_OBJECT

public:
    explicit OfferWallController(QObject *parent = nullptr);

    bool persistView(QVariantMap &state) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;

    QLabel *statusLabel() const { return m_status; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void followConnection();

    QPointer<QLabel> m_status;
    QPointer<QTimer> m_poll;
};
