#pragma once

#include "AlertViewDelegate.h"
#include "DialogView.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <memory>

// A centred alert with a title, a message and buttons. With a cancel title, the cancel button
// has index 0 and the other buttons follow. It never blocks: show() returns at once and the
// delegate hears of the press. The window owns the alert; it destroys itself once dismissed.
class AlertView : public DialogView
{
    Q_OBJECT

public:
    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {});

    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    AlertViewDelegate *delegate() const;
    void setDelegate(AlertViewDelegate *delegate);

    void show();

    // Alerts on screen, oldest first; the last one is the one in front.
    static QList<AlertView *> visibleAlerts();
    static AlertView *visibleAlert();

protected:
    void layoutPanel(QWidget *panel, const QList<QPushButton *> &buttons) override;
    QRect panelFrame(const QSize &panelSize) const override;
    void notifyClicked(int buttonIndex) override;
    void notifyDismissed(int buttonIndex) override;

private:
    WeakDelegate<AlertViewDelegate> m_delegate;
};
