#pragma once

#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QList>
#include <QString>

#include <memory>

class TableSubtitleItem;
class TableTextFieldItem;

// A developer screen at "tt://settings/server" (no menu row opens it): points the application at
// another API server and application path, and at another social-network chat proxy with its
// API key, chosen from the configured lists or typed. Changes take effect with the next request.
//
// Only a host name or address with an optional port is taken as a server, and only path
// segments of letters, digits, ".", "_" and "-" (never "..") as an application path; the proxy
// built for a typed server is an https address. The API key is typed concealed.
class ServerSettingsController : public TableViewController, public TextFieldDelegate
{
    Q_OBJECT

public:
    // One configured server: its host and application path.
    struct Server
    {
        QString host;
        QString applicationPath;
    };
    // One configured proxy: its address and the API key that goes with it.
    struct Proxy
    {
        QString url;
        QString apiKey;
    };

    // The environment setting with more servers to offer: "host/path,host:port/a/b".
    static const char *const kDeveloperServersVariable;

    ServerSettingsController();
    ~ServerSettingsController() override;

    // The configured servers (the production server first, then the setting's valid entries)
    // and their proxies.
    static QList<Server> configuredServers();
    static QList<Proxy> configuredProxies();
    static bool isValidHost(const QString &host);
    static bool isValidApplicationPath(const QString &path);

    std::shared_ptr<TableTextFieldItem> serverField() const { return m_customServerURL; }
    std::shared_ptr<TableTextFieldItem> pathField() const { return m_customAppPath; }
    std::shared_ptr<TableTextFieldItem> apiKeyField() const { return m_customFacebookApiKey; }
    QList<std::shared_ptr<TableSubtitleItem>> serverRows() const { return m_serverRows; }
    QList<std::shared_ptr<TableSubtitleItem>> proxyRows() const { return m_proxyRows; }

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    void updateChecks();

    // TextFieldDelegate
    void textFieldDidBeginEditing(TextField *field) override;
    bool textFieldShouldReturn(TextField *field) override;

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;

private:
    void showAlert(const QString &message);

    std::shared_ptr<TableTextFieldItem> m_customServerURL;
    std::shared_ptr<TableTextFieldItem> m_customAppPath;
    std::shared_ptr<TableTextFieldItem> m_customFacebookApiKey;
    QList<std::shared_ptr<TableSubtitleItem>> m_serverRows;
    QList<std::shared_ptr<TableSubtitleItem>> m_proxyRows;
};
