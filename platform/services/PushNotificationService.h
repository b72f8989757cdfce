#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The device's channel from the service: it registers the device, delivers the device token and
// then hands over every payload the service pushes. The launch gives one to the application
// delegate; tests drive their own.
//
// A payload is the dictionary the service sent: "aps" (with "alert", a text or a dictionary with
// "loc-key") and top-level texts such as "svr_msg_id", "connection_status", "service_id",
// "roster_changed", "auth_token" and "public_token".
//
// Threading: main thread. The signals are emitted on the main thread.
class PushNotificationService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks for the device token; `typeMask` says which kinds of notification the application
    // takes. The answer is registered() or failedToRegister(), or nothing at all when the
    // service never answers (callers keep their own time-out). Asking again is allowed at any
    // time; every answer is delivered.
    virtual void registerForRemoteNotifications(int typeMask) = 0;
    // Whether notifications can reach the device now: the application asked for at least one
    // kind and the channel is up. False before the first registration and while the channel is
    // down or cannot be reached.
    virtual bool remoteNotificationsEnabled() const = 0;

Q_SIGNALS:
    void registered(const QByteArray &token);
    void failedToRegister(const QString &errorDescription);
    void notificationReceived(const QVariantMap &payload);
    // The channel was down and is back, registered again: whatever the service pushed meanwhile
    // never arrived, so the application fetches what it may have missed.
    void connectionRestored();
};
