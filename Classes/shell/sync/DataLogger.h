#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QVariantMap>

#include <memory>

// Sends the last action and the last error with "log_data" (after a push-token failure and
// around pairing). The e-mail and profile go along only once the device is paired: before that
// the server cannot tell whose they are, so only the error fields are sent.
//
// Runs on the network queue's thread; the reply confirms pending values as the settings
// upload's does, except that an empty signature element changes nothing.
class DataLogger : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kLogDataMethod;

    static std::shared_ptr<DataLogger> dataLogger();

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    // No caller sets it; kept for the symmetry with the settings upload.
    void setApplicationExiting(bool exiting) { m_applicationExiting = exiting; }
    bool applicationExiting() const { return m_applicationExiting; }

    void sendLogDataToServer();
    // The parameters of "log_data" from the stored settings, without the envelope.
    static QVariantMap buildParameters();

    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    DataLogger() = default;
    void endWait();

    bool m_applicationExiting = false;
    bool m_replyHadError = false;
};
