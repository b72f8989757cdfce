/*
 * Lets the user switch the stored server, application path and chat proxy, either by tapping a
 * configured row or by typing and pressing Return. The rows are built once in the constructor,
 * createModel() only arranges them in sections, and the Settings singleton holds the state that
 * both ways of choosing write to. Each typed value is checked and stored when Return is pressed in
 * its own field, and the key field comes last because its proxy address is built from the server
 * and path. updateChecks() then derives the ticks from the settings again, so they follow what is
 * stored.
 */
#include "ServerSettingsController.h"

#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableSubtitleItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/tables/TableView.h"

#include <QHostAddress>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kServerCheckmark = u"bundle://Checkmark-32.png"_s;
const QString kServerNoCheckmark = u"bundle://NoCheckmark-32.png"_s;

// "host/a/b" split at its first slash.
ServerSettingsController::Server splitServerText(const QString &text)
{
    // "host:8080/a/b" gives the host "host:8080" and the path "a/b". Text without a slash gets an
    // empty path, which isValidApplicationPath() refuses, so configuredServers() drops such an
    // entry.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return {text, QString()};
    return {text.left(slash), text.mid(slash + 1)};
}

} // namespace

const char *const ServerSettingsController::kDeveloperServersVariable = "KOLVO_DEVELOPER_SERVERS";

bool ServerSettingsController::isValidHost(const QString &host)
{
    // The lookahead limits the name before the port to 253 characters, and each label is 1 to 63
    // long (1 + 61 + 1) with a letter or digit at both ends. The lookahead's own group is number
    // 1, so the port is group 2 here as it is in the bracketed pattern; adding a group would shift
    // that.
    static const QRegularExpression name(
        uR"(^(?=.{1,253}(:|$))[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*(?::([0-9]{1,5}))?$)"_s);
    static const QRegularExpression bracketed(uR"(^\[([0-9A-Fa-f:.]+)\](?::([0-9]{1,5}))?$)"_s);
    QRegularExpressionMatch match = bracketed.match(host);
    if (match.hasMatch()) {
        if (QHostAddress(match.captured(1)).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        return match.captured(2).isEmpty() || match.captured(2).toInt() <= 65535;
    }
    match = name.match(host);
    if (!match.hasMatch())
        return false;
    // The pattern allows at most five digits, so toInt() cannot overflow. It still lets
    // "host:70000" and "host:0" through, and the range test refuses both.
    return match.captured(2).isEmpty() ||
           (match.captured(2).toInt() > 0 && match.captured(2).toInt() <= 65535);
}

bool ServerSettingsController::isValidApplicationPath(const QString &path)
{
    static const QRegularExpression segment(u"^[A-Za-z0-9._-]+$"_s);
    if (path.isEmpty())
        return false;
    // split() keeps empty parts, so a leading, trailing or doubled slash yields an empty segment
    // that fails the pattern. "." and ".." consist of permitted characters and therefore need
    // their own comparison.
    for (const QString &part : path.split(u'/')) {
        if (!segment.match(part).hasMatch() || part == u"."_s || part == u".."_s)
            return false;
    }
    return true;
}

QList<ServerSettingsController::Server> ServerSettingsController::configuredServers()
{
    // The production server must stay at index 0, because configuredProxies() skips that entry.
    QList<Server> servers{
        {Configuration::productionServer(), Configuration::defaultApplicationPath()}};
    const QString more = qEnvironmentVariable(kDeveloperServersVariable);
    for (const QString &entry : more.split(u',', Qt::SkipEmptyParts)) {
        // Entries are trimmed, so spaces after the commas do no harm, and an entry that fails
        // either check is left out without a message.
        const Server server = splitServerText(entry.trimmed());
        if (isValidHost(server.host) && isValidApplicationPath(server.applicationPath))
            servers.append(server);
    }
    return servers;
}

QList<ServerSettingsController::Proxy> ServerSettingsController::configuredProxies()
{
    QList<Proxy> proxies{{Configuration::facebookProxyUrl(), Configuration::facebookApiKey()}};
    const QList<Server> servers = configuredServers();
    // Starts at 1 because the production server's proxy is already in the list, taken from the
    // configuration and not built from host and path.
    for (qsizetype i = 1; i < servers.size(); ++i) {
        proxies.append(
            {Configuration::facebookProxyUrlForServer(servers[i].host, servers[i].applicationPath),
             Configuration::facebookApiKey()});
    }
    return proxies;
}

ServerSettingsController::ServerSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Server Info"_s));
    Settings &settings = Settings::sharedInstance();

    // The field's text stays empty until textFieldDidBeginEditing() fills it, so pressing Return
    // in the key field without ever entering this one asks for a custom server.
    m_customServerURL =
        TableTextFieldItem::itemWithCaption(u"Server"_s, QString(), settings.defaultServer());
    m_customServerURL->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_customServerURL->setKeyboardType(TextInputTraits::KeyboardType::URL);
    m_customAppPath =
        TableTextFieldItem::itemWithCaption(u"Path"_s, settings.defaultApplicationPath());
    m_customAppPath->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_customAppPath->setKeyboardType(TextInputTraits::KeyboardType::URL);
    m_customFacebookApiKey =
        TableTextFieldItem::itemWithCaption(u"API Key"_s, settings.facebookApiKey());
    m_customFacebookApiKey->setReturnKeyType(TextInputTraits::ReturnKeyType::Done);
    m_customFacebookApiKey->setSecureTextEntry(true);
    // Return moves on: server, path, key.
    m_customServerURL->setNextItem(m_customAppPath);
    m_customAppPath->setNextItem(m_customFacebookApiKey);
    for (const auto &item : {m_customServerURL, m_customAppPath, m_customFacebookApiKey}) {
        item->setDelegate(this);
        item->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
        item->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    }

    // The subtitle is more than display text: didSelectObject() splits it back into host and path,
    // and updateChecks() compares it with the current settings. A change to its "host/path" form
    // has to be made in all three places.
    for (const Server &server : configuredServers()) {
        m_serverRows.append(TableSubtitleItem::itemWithText(
            server.host, u"%1/%2"_s.arg(server.host, server.applicationPath)));
    }
    for (const Proxy &proxy : configuredProxies()) {
        auto row = TableSubtitleItem::itemWithText(QUrl(proxy.url).host(), proxy.url);
        // The key travels with its row, so that choosing a proxy stores the address and the
        // matching key together.
        row->setUserInfo(proxy.apiKey);
        m_proxyRows.append(row);
    }
    updateChecks();
}

ServerSettingsController::~ServerSettingsController() = default;

void ServerSettingsController::createModel()
{
    // The order fixes the section numbers: 0 for the fields, 1 for the servers, 2 for the proxies.
    // updateChecks() redraws 1 and 2 by number and expects three sections in total.
    QList<TableItemPtr> servers(m_serverRows.cbegin(), m_serverRows.cend());
    QList<TableItemPtr> proxies(m_proxyRows.cbegin(), m_proxyRows.cend());
    setDataSource(SectionedDataSource::dataSourceWithItems(
        {{m_customServerURL, m_customAppPath, m_customFacebookApiKey}, servers, proxies},
        {u"Custom Mappings"_s, u"REST Server"_s, u"Facebook Proxy URL"_s}));
}

void ServerSettingsController::didSelectObject(const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    auto row = std::dynamic_pointer_cast<TableSubtitleItem>(object);
    if (!row)
        return;
    Settings &settings = Settings::sharedInstance();
    // contains() compares the shared pointers, so this works because the model shows the very row
    // objects kept in the lists. Any other subtitle row changes no setting.
    if (m_serverRows.contains(row)) {
        const Server server = splitServerText(row->subtitle());
        settings.setDefaultServer(server.host);
        settings.setDefaultApplicationPath(server.applicationPath);
    } else if (m_proxyRows.contains(row)) {
        settings.setFacebookProxyUrl(row->subtitle());
        settings.setFacebookApiKey(row->userInfo().toString());
    }
    updateChecks();
}

void ServerSettingsController::textFieldDidBeginEditing(TextField *field)
{
    // Whatever was left in the field from an earlier attempt is replaced by the stored server each
    // time editing starts.
    if (field == m_customServerURL->textField())
        m_customServerURL->setText(Settings::sharedInstance().defaultServer());
}

bool ServerSettingsController::textFieldShouldReturn(TextField *field)
{
    Settings &settings = Settings::sharedInstance();
    const QString server = m_customServerURL->text().trimmed();
    if (field == m_customServerURL->textField()) {
        // Text of no more than one character is not stored and raises no alert, so Return on an
        // empty field keeps the current server.
        if (server.size() > 1) {
            if (!isValidHost(server)) {
                showAlert(u"not a valid server"_s);
                updateChecks();
                return false;
            }
            settings.setDefaultServer(server);
        }
    } else if (field == m_customAppPath->textField()) {
        const QString path = m_customAppPath->text().trimmed();
        if (!isValidApplicationPath(path)) {
            showAlert(u"not a valid application path"_s);
            updateChecks();
            return false;
        }
        settings.setDefaultApplicationPath(path);
    } else if (field == m_customFacebookApiKey->textField()) {
        // The server is read from its field, but the path comes from the settings, so it is the
        // one last stored by Return in the path field or by tapping a server row. The address and
        // the key are stored before the screen is dismissed.
        if (server.size() > 1 && isValidHost(server)) {
            settings.setFacebookProxyUrl(Configuration::facebookProxyUrlForServer(
                server, settings.defaultApplicationPath()));
            settings.setFacebookApiKey(m_customFacebookApiKey->text());
            m_customFacebookApiKey->resignFirstResponder();
            dismissModalViewControllerAnimated(true);
        } else {
            showAlert(u"fill in custom server"_s);
        }
    }
    updateChecks();
    return true;
}

void ServerSettingsController::showAlert(const QString &message)
{
    auto *alert = new AlertView(Localizer::localizedString(u"oops"_s), message, nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
}

void ServerSettingsController::updateChecks()
{
    Settings &settings = Settings::sharedInstance();
    // Built in the same "host/path" form as the row subtitles and compared without regard to case.
    // A typed server that is in no list leaves every server row unticked.
    const QString current =
        u"%1/%2"_s.arg(settings.defaultServer(), settings.defaultApplicationPath());
    for (const auto &row : std::as_const(m_serverRows)) {
        row->setImageURL(row->subtitle().compare(current, Qt::CaseInsensitive) == 0
                             ? kServerCheckmark
                             : kServerNoCheckmark);
    }
    const QString proxy = settings.facebookProxyUrl();
    for (const auto &row : std::as_const(m_proxyRows)) {
        row->setImageURL(row->subtitle().compare(proxy, Qt::CaseInsensitive) == 0
                             ? kServerCheckmark
                             : kServerNoCheckmark);
    }
    // Only the two lists are drawn again: the field being typed in keeps the keyboard.
    if (isViewLoaded() && tableView()->numberOfSections() == 3)
        tableView()->reloadSections({1, 2}, TableView::RowAnimation::None);
}

bool ServerSettingsController::persistView(QVariantMap &)
{
    return false;
}
