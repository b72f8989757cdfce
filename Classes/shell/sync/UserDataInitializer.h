#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QVariantMap>

#include <memory>

// Fetches the profile and the away settings with "get_user_data" once the device is paired and
// stores every value the reply carries. Runs on the network queue's thread.
class UserDataInitializer : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kGetUserDataMethod;

    static std::shared_ptr<UserDataInitializer> userDataInitializer();

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    void initializeUserDataFromServer();
    // Stores the values of a reply root; empty and unreadable values change nothing.
    static void processResults(const QVariantMap &rootObject);

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    UserDataInitializer() = default;
    void endWait();
};
