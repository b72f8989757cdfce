/*
 * Asks for one named permission and posts the grant under the connected session's key. The base
 * dialog calls actionFields on press and acceptReply on the answer, and stays open when either
 * gives a refusal text.
 */
#include "SocialNetworkPermissionDialog.h"

#include "SocialNetworkSession.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString permissionText(const QString &permission)
{
    // This permission has its own wording; another one, say "read_stream", is shown by its raw
    // name inside the general question.
    if (permission == QLatin1String("xmpp_login"))
        return QObject::tr("Allow this application to sign in to Facebook Chat for you, so that "
                           "your friends can chat with you here?");
    return QObject::tr("Allow this application the permission \"%1\"?").arg(permission);
}

} // namespace

SocialNetworkPermissionDialog::SocialNetworkPermissionDialog(SocialNetworkSession *session,
                                                             const QString &permission)
    : SocialNetworkDialog(session, tr("Request for Permission"), tr("Allow")),
      m_permission(permission)
{
    auto *text = new QLabel(permissionText(permission), this);
    text->setObjectName(QStringLiteral("SocialPermissionText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    cancelButton()->setText(tr("Don't Allow"));
}

QString SocialNetworkPermissionDialog::actionPath() const
{
    return QStringLiteral("permission");
}

QVariantMap SocialNetworkPermissionDialog::actionFields(QString *refusal) const
{
    // Checked at each press, since the session may have logged out or been destroyed after the
    // dialog was opened.
    if (!session() || !session()->isConnected()) {
        *refusal = tr("Log in to Facebook first");
        return {};
    }
    return {{QStringLiteral("session_key"), session()->sessionKey()},
            {QStringLiteral("ext_perm"), m_permission}};
}

QString SocialNetworkPermissionDialog::acceptReply(const QVariantMap &reply)
{
    // A missing field converts to 0 and counts as not granted; 1 or true converts to 1 and is
    // accepted.
    if (reply.value(QStringLiteral("granted")).toInt() == 0)
        return tr("The permission was not granted");
    return {};
}
