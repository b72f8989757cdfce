#pragma once

#include <QString>

class SocialNetworkDialog;

// What a social-network dialog tells its delegate when it closes, on the main thread: exactly one
// of the three.
class SocialNetworkDialogDelegate
{
public:
    virtual ~SocialNetworkDialogDelegate() = default;

    virtual void dialogDidSucceed(SocialNetworkDialog * /*dialog*/) {}
    virtual void dialogDidCancel(SocialNetworkDialog * /*dialog*/) {}
    virtual void dialogDidFail(SocialNetworkDialog * /*dialog*/, const QString & /*error*/) {}
};
