#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// What tell-a-friend asks of the social network: sign the user in (resuming a stored login, or
// through the network's login dialog) and then show the post dialog with the invitation. The
// application binds the one poster at launch (`setShared`); without one the social channel says
// it is unavailable.
//
// Main thread. `done` runs once on the main thread, only while `context` lives.
struct SocialInvitation
{
    // "Tell your friends about <client>".
    QString prompt;
    // The post's attachment, as the network's post dialog takes it.
    QJsonObject attachment;
    // The user's message: the filled-in template.
    QString message;
};

class SocialPoster
{
public:
    enum class Outcome { Posted, Cancelled, Failed };

    virtual ~SocialPoster() = default;
    virtual void postInvitation(const SocialInvitation &invitation, QObject *context,
                                std::function<void(Outcome outcome)> done) = 0;

    static std::shared_ptr<SocialPoster> shared();
    static void setShared(std::shared_ptr<SocialPoster> poster);
};
