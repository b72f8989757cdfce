/*
 * Lets a message be edited and publishes it with an attachment under the connected session's key.
 * The setters fill the form before it is shown; actionFields reads it at the moment of the press,
 * so the person's edits are what gets sent. acceptReply then requires a post id before the base
 * dialog may close with success.
 */
#include "SocialNetworkPostDialog.h"

#include "SocialNetworkSession.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SocialNetworkPostDialog::SocialNetworkPostDialog(SocialNetworkSession *session)
    : SocialNetworkDialog(session, tr("Post to Your Wall"), tr("Publish"))
{
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("SocialPostPrompt"));
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    // An ordinary editable field: text set through setUserMessage is a starting point that the
    // person may change or erase.
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("SocialPostMessage"));
    m_message->setMaximumHeight(90);
    m_attachmentLabel = new QLabel(this);
    m_attachmentLabel->setObjectName(QStringLiteral("SocialPostAttachment"));
    m_attachmentLabel->setTextFormat(Qt::PlainText);
    m_attachmentLabel->setWordWrap(true);
    m_attachmentLabel->setStyleSheet(QStringLiteral("color: #555555;"));
    contentLayout()->addWidget(m_prompt);
    contentLayout()->addWidget(m_message);
    contentLayout()->addWidget(m_attachmentLabel);
    cancelButton()->setText(tr("Skip"));
}

QString SocialNetworkPostDialog::prompt() const
{
    return m_prompt->text();
}

void SocialNetworkPostDialog::setPrompt(const QString &prompt)
{
    m_prompt->setText(prompt);
}

QString SocialNetworkPostDialog::userMessage() const
{
    return m_message->toPlainText();
}

void SocialNetworkPostDialog::setUserMessage(const QString &message)
{
    m_message->setPlainText(message);
}

void SocialNetworkPostDialog::setAttachment(const QJsonObject &attachment)
{
    m_attachment = attachment;
    const QString name = attachment.value(QStringLiteral("name")).toString();
    const QString caption = attachment.value(QStringLiteral("caption")).toString();
    // Without a caption the line break is left out too. Name "Chess" with caption "New record"
    // gives two lines, and "Chess" alone gives one. The other keys are sent but not displayed.
    m_attachmentLabel->setText(caption.isEmpty() ? name : name + u'\n' + caption);
}

QString SocialNetworkPostDialog::actionPath() const
{
    return QStringLiteral("feed");
}

QVariantMap SocialNetworkPostDialog::actionFields(QString *refusal) const
{
    if (!session() || !session()->isConnected()) {
        *refusal = tr("Log in to Facebook first");
        return {};
    }
    // An empty message is sent as it is, and an attachment that was never set goes out as the
    // empty object "{}".
    return {{QStringLiteral("session_key"), session()->sessionKey()},
            {QStringLiteral("message"), userMessage()},
            {QStringLiteral("attachment"),
             QString::fromUtf8(QJsonDocument(m_attachment).toJson(QJsonDocument::Compact))}};
}

QString SocialNetworkPostDialog::acceptReply(const QVariantMap &reply)
{
    // Stored before the dialog closes, so a delegate can read postId from dialogDidSucceed.
    m_postId = reply.value(QStringLiteral("post_id")).toString();
    if (m_postId.isEmpty())
        return tr("The post was not published");
    return {};
}
