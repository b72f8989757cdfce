#pragma once

#include "SocialNetworkDialog.h"

// Asks the person to grant the application one extended permission ("xmpp_login"); Allow posts
// the grant to the endpoint's "permission" for the session, Don't Allow cancels.
class SocialNetworkPermissionDialog : public SocialNetworkDialog
{
    Q_OBJECT

public:
    SocialNetworkPermissionDialog(SocialNetworkSession *session, const QString &permission);

    QString permission() const { return m_permission; }

protected:
    QString actionPath() const override;
    QVariantMap actionFields(QString *refusal) const override;
    QString acceptReply(const QVariantMap &reply) override;

private:
    QString m_permission;
};
