#pragma once

#include <QString>
#include <QVariant>

class SocialNetworkRequest;

// What a social-network request tells its delegate, on the main thread: exactly one of the three.
class SocialNetworkRequestDelegate
{
public:
    virtual ~SocialNetworkRequestDelegate() = default;

    // The method's result: a number (qint64) or a list of records (QVariantMap each).
    virtual void requestDidLoad(SocialNetworkRequest * /*request*/, const QVariant & /*result*/) {}
    virtual void requestDidFail(SocialNetworkRequest * /*request*/, const QString & /*error*/) {}
    virtual void requestWasCancelled(SocialNetworkRequest * /*request*/) {}
};
