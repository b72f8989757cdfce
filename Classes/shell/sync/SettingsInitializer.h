#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class ApiRequest;

// Fetches the part of the configuration that the server decides ("initialize_settings"): the API
// server and path, the service's contacts, ads and location thresholds, the dialing codes, the
// product catalogue, terms staleness, analytics and free-form named values, and stores it.
//
// Only a reply that parsed and carries no error element marks the settings as initialised, so a
// refused or garbled reply is asked for again at the next activation. A redirect is taken only
// when it is a plain host name, optionally followed by path segments; anything else is refused
// and logged, and the server stays where it was.
//
// The operation runs on the network queue's thread; the welcome screen calls processResults() on
// the main thread. Parses are serialised, so two of them never lose each other's values. The
// refresh notification reaches its observers on the main thread.
class SettingsInitializer : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kInitializeSettingsMethod;
    // Posted (no object, no user info) after each reply; observers re-read their values.
    static const QString kRefreshNotification;

    struct Redirect
    {
        QString server;
        // Empty when the redirect names a host alone.
        QString applicationPath;
    };

    static std::shared_ptr<SettingsInitializer> settingsInitializer();

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    // Without the auth token or the push token, ends without a request.
    void initializeSettingsFromServer();

    // Parses a finished "initialize_settings" request. `initializing`: called by the welcome
    // screen while pairing (the terms staleness is then left alone).
    static void processResults(ApiRequest *request, bool initializing);
    // Applies a reply root. `markInitialized`: the reply was a good one, so the time of the
    // last initialisation is stored with it.
    static void processReply(const QVariantMap &rootObject, bool initializing,
                             bool markInitialized);
    // Stores one "data" element's value under its name, both trimmed of white space.
    static void processMessage(const QVariantMap &dataElement, QVariantMap &settings,
                               bool initializing);
    // The server and path a "redirect_url" text names, or nothing when it is not a host name
    // with optional path segments (a scheme, user info, a port or an empty component).
    static std::optional<Redirect> redirectFromText(const QString &text);

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    SettingsInitializer() = default;
    void endWait();
};
