#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "platform/ui/tables/Model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The services the server supports, from one "get_supported_services" request: the reply's
// "service" elements (one or several), each as a dictionary of texts (its attributes and child
// elements: "id", "name", "authentication_mode", "select_mode", "dogear_url", "service_key").
//
// A failed load, a cancelled one and a reply with a server error element all end the load as a
// failure with a text to show (the error element is not shown as an alert). load() sends the
// request again after a failure. Main thread.
class GetSupportedServicesModel : public Model, public ApiRequestDelegate
{
public:
    static const QString kMethodName;

    GetSupportedServicesModel();
    ~GetSupportedServicesModel() override;

    bool isLoaded() const override { return m_loaded; }
    bool isLoading() const override { return m_loading; }
    void load(bool more) override;
    void cancel() override;

    // The root of the last successful reply.
    QVariantMap rootObject() const { return m_root; }
    QList<QVariantMap> serviceElements() const;

    void requestDidStartLoad(URLRequest *request) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;

private:
    void fail(const QString &message);

    QVariantMap m_root;
    QString m_serverError;
    bool m_loaded = false;
    bool m_loading = false;
    ApiRequestOwner m_requests;
};
