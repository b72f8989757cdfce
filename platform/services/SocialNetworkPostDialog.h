#pragma once

#include "SocialNetworkDialog.h"

#include <QJsonObject>

class QLabel;
class QPlainTextEdit;

// A post to the person's feed: the prompt above an editable message and the attachment's name
// and caption, posted to the endpoint's "feed" with the session's key, the message and the
// attachment (a JSON object: "name", "href", "caption", "media", "properties"). Skip cancels.
//
//   auto *post = new SocialNetworkPostDialog(session);
//   post->setPrompt(...); post->setUserMessage(...); post->setAttachment(attachment);
//   post->setDelegate(this); post->show(window);
class SocialNetworkPostDialog : public SocialNetworkDialog
{
    Q_OBJECT

public:
    explicit SocialNetworkPostDialog(SocialNetworkSession *session);

    QString prompt() const;
    void setPrompt(const QString &prompt);
    QString userMessage() const;
    void setUserMessage(const QString &message);
    QJsonObject attachment() const { return m_attachment; }
    void setAttachment(const QJsonObject &attachment);
    QPlainTextEdit *messageField() const { return m_message; }
    // The id the network gave the post, after a success.
    QString postId() const { return m_postId; }

protected:
    QString actionPath() const override;
    QVariantMap actionFields(QString *refusal) const override;
    QString acceptReply(const QVariantMap &reply) override;

private:
    QLabel *m_prompt = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_attachmentLabel = nullptr;
    QJsonObject m_attachment;
    QString m_postId;
};
