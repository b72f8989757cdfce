/*
 * Collects credentials, trades them for a login token and hands that token to the session. The
 * base dialog drives the order: actionFields on each press, then acceptReply on an answer without
 * an error. Success here means that the token was handed over; the session's own exchange with the
 * proxy is still to come, and its result reaches the session's delegates.
 */
#include "SocialNetworkLoginDialog.h"

#include "SocialNetworkSession.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

SocialNetworkLoginDialog::SocialNetworkLoginDialog(SocialNetworkSession *session)
    : SocialNetworkDialog(session, tr("Facebook"), tr("Log In"))
{
    auto *prompt =
        new QLabel(tr("Log in to use your Facebook account with this application."), this);
    prompt->setWordWrap(true);
    prompt->setTextFormat(Qt::PlainText);
    contentLayout()->addWidget(prompt);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("SocialLoginEmail"));
    m_email->setPlaceholderText(tr("Email or phone"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("SocialLoginPassword"));
    m_password->setPlaceholderText(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    contentLayout()->addWidget(m_email);
    contentLayout()->addWidget(m_password);
    connect(m_password, &QLineEdit::returnPressed, this, &SocialNetworkDialog::pressAction);
    // Return in the first field moves to the password, and Return there submits the form.
    connect(m_email, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
}

QString SocialNetworkLoginDialog::actionPath() const
{
    return QStringLiteral("login");
}

QVariantMap SocialNetworkLoginDialog::actionFields(QString *refusal) const
{
    // An e-mail of spaces counts as empty, while spaces in the password are kept and sent as
    // typed.
    if (m_email->text().trimmed().isEmpty() || m_password->text().isEmpty()) {
        *refusal = tr("Enter your email and password");
        return {};
    }
    QVariantMap fields{{QStringLiteral("email"), m_email->text().trimmed()},
                       {QStringLiteral("password"), m_password->text()}};
    m_password->clear();
    return fields;
}

QString SocialNetworkLoginDialog::acceptReply(const QVariantMap &reply)
{
    m_token = reply.value(QStringLiteral("auth_token")).toString();
    if (m_token.isEmpty())
        return tr("The social network's answer could not be read");
    // The exchange empties m_token as it passes the value on, so the dialog does not retain the
    // token after handing it over.
    if (session())
        session()->beginSessionWithLoginToken(std::exchange(m_token, QString()));
    return {};
}

void SocialNetworkLoginDialog::willCancel()
{
    if (session())
        session()->loginEnded(true);
}
