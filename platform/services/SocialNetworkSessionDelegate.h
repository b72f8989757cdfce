#pragma once

#include <QtGlobal>

class SocialNetworkSession;

// What a social-network session tells the objects listening to it, on the main thread.
class SocialNetworkSessionDelegate
{
public:
    virtual ~SocialNetworkSessionDelegate() = default;

    // The session is connected: its key, secret and user id are set.
    virtual void sessionDidLogin(SocialNetworkSession * /*session*/, qint64 /*uid*/) {}
    // The sign-in ended without a session: the person cancelled it, or it failed.
    virtual void sessionDidNotLogin(SocialNetworkSession * /*session*/, bool /*cancelled*/) {}
    virtual void sessionWillLogout(SocialNetworkSession * /*session*/, qint64 /*uid*/) {}
    virtual void sessionDidLogout(SocialNetworkSession * /*session*/) {}
};
