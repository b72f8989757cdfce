#include "SettingsInitializer.h"

#include "SettingsInitializerHooks.h"
#include "UserDataInitializer.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/VariantTree.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

#include <mutex>

using namespace Qt::StringLiterals;

const QString SettingsInitializer::kInitializeSettingsMethod = u"initialize_settings"_s;
const QString SettingsInitializer::kRefreshNotification = u"settings_initializer_refresh"_s;

namespace {

// The reply elements stored as they came, and the names they are stored under.
const std::pair<const char *, const char *> kTextEntries[] = {
    {"teravox_contact_image", "QZContactImage"},
    {"teravox_contact_phone_number", "QZContactIPhone"},
    {"twitter_contact_image", "TwitterContactImage"},
    {"twitter_contact_phone_number", "TwitterContactPhone"},
    {"ad_networks", "AdNetworks"},
    {"blacklisted_contacts", "BlacklistedContacts"},
    {"location_distance", "LocationDistance"},
    {"location_timer", "LocationTimer"},
};

// The welcome screen and the operation may parse at the same time; each parse reads, changes
// and stores the whole dictionary, so they take turns.
std::recursive_mutex &parseMutex()
{
    static auto *mutex = new std::recursive_mutex;
    return *mutex;
}

// The text of one item of a repeated element, whether it came as text or as an element.
QString itemText(const QVariant &item)
{
    return AppXMLResponse::textForKey(QVariantMap{{u"item"_s, item}}, u"item"_s);
}

bool isHostName(const QString &host)
{
    static const QRegularExpression kLabel(u"^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"_s);
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(u'.');
    for (const QString &label : labels) {
        if (!kLabel.match(label).hasMatch())
            return false;
    }
    return true;
}

bool isPathSegment(const QString &segment)
{
    static const QRegularExpression kSegment(u"^[A-Za-z0-9._~-]+$"_s);
    return segment != u"."_s && segment != u".."_s && kSegment.match(segment).hasMatch();
}

void applyRedirect(const QString &text)
{
    const std::optional<SettingsInitializer::Redirect> redirect =
        SettingsInitializer::redirectFromText(text);
    if (!redirect) {
        qWarning().noquote() << "Server redirect refused, not a host name with a path:"
                             << text.left(200);
        return;
    }
    Settings &settings = Settings::sharedInstance();
    settings.setDefaultServer(redirect->server);
    if (redirect->applicationPath.isEmpty())
        return;
    settings.setDefaultApplicationPath(redirect->applicationPath);
    settings.setFacebookProxyUrl(
        Configuration::facebookProxyUrlForServer(redirect->server, redirect->applicationPath));
}

void applyTracking(const QString &text)
{
    Settings &settings = Settings::sharedInstance();
    const QString value = text.trimmed();
    if (value.compare(u"true"_s, Qt::CaseInsensitive) == 0) {
        if (!settings.enableInAppTracking()) {
            settings.setEnableInAppTracking(true);
            InAppTrackingController::sharedInstance().startSession();
        }
    } else if (value.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
        settings.setEnableInAppTracking(false);
    }
}

// Country and dialing code paired by position, up to the shorter list.
void applyCountries(const QVariantMap &countries)
{
    const QVariantList names = safeArrayForKey(countries, u"country"_s);
    const QVariantList codes = safeArrayForKey(countries, u"dial_code"_s);
    QVariantMap table;
    for (qsizetype i = 0; i < std::min(names.size(), codes.size()); ++i) {
        const QString name = itemText(names.at(i));
        const QString code = itemText(codes.at(i));
        if (!name.isEmpty() && !code.isEmpty())
            table.insert(name, code);
    }
    Settings::sharedInstance().setDialingCodes(table);
}

void applyProducts(const QVariantMap &rootObject)
{
    const auto hooks = SettingsInitializerHooks::shared();
    if (!hooks) {
        qWarning() << "Settings reply carries products but no catalogue is bound";
        return;
    }
    if (!hooks->fillProductCatalogue(rootObject))
        return;
    // The purchases stored on the server refer to the new catalogue.
    UserDataInitializer::userDataInitializer()->addToQueue();
    Settings::sharedInstance().setProductsStale(true);
}

} // namespace

std::shared_ptr<SettingsInitializer> SettingsInitializer::settingsInitializer()
{
    return std::shared_ptr<SettingsInitializer>(new SettingsInitializer());
}

bool SettingsInitializer::addToQueue(bool force)
{
    return addToQueueCountingKind<SettingsInitializer>(force);
}

void SettingsInitializer::main()
{
    initializeSettingsFromServer();
}

void SettingsInitializer::initializeSettingsFromServer()
{
    const QVariantMap defaults = ApiRequest::defaultParameters();
    for (const QString &key :
         {Settings::kTeravoxAuthTokenKey, Settings::kPushNotificationTokenKey}) {
        if (defaults.value(key).toString().isEmpty())
            return;
    }
    std::lock_guard guard(operationLock());
    const QString askForCodes =
        Settings::sharedInstance().dialingCodes().isEmpty() ? u"1"_s : u"0"_s;
    performRequest([this, &askForCodes]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kInitializeSettingsMethod, this);
        request->parameters().insert(u"get_dialing_codes"_s, askForCodes);
        request->execute();
        return request;
    });
}

std::optional<SettingsInitializer::Redirect>
SettingsInitializer::redirectFromText(const QString &text)
{
    const QStringList components = text.split(u'/');
    // A scheme ("https:"), user info ("a@"), a port (":8080"), a leading, doubled or trailing
    // "/" all fail here: the host must be a bare host name and no component may be empty.
    if (!isHostName(components.first()))
        return std::nullopt;
    for (qsizetype i = 1; i < components.size(); ++i) {
        if (!isPathSegment(components.at(i)))
            return std::nullopt;
    }
    return Redirect{components.first(), components.mid(1).join(u'/')};
}

void SettingsInitializer::processMessage(const QVariantMap &dataElement, QVariantMap &settings,
                                         bool /*initializing*/)
{
    const QString name = AppXMLResponse::textForKey(dataElement, u"name"_s).trimmed();
    const QString value = AppXMLResponse::textForKey(dataElement, u"value"_s);
    if (name.isEmpty() || value.isNull())
        return;
    settings.insert(name, value.trimmed());
}

void SettingsInitializer::processResults(ApiRequest *request, bool initializing)
{
    const XMLResponse *response = request ? request->xmlResponse() : nullptr;
    if (!response)
        return;
    const bool hadError = ApiRequestError::apiRequestErrorWithApiRequest(request).has_value();
    processReply(response->rootObject(), initializing, !hadError);
}

void SettingsInitializer::processReply(const QVariantMap &rootObject, bool initializing,
                                       bool markInitialized)
{
    // A body that was not XML carries nothing, and is no initialisation either.
    if (rootObject.isEmpty())
        return;
    std::lock_guard guard(parseMutex());
    Settings &settings = Settings::sharedInstance();
    QVariantMap initialized = settings.initializedSettings();

    const QString numberFromCountry =
        AppXMLResponse::textForKey(rootObject, u"number_from_country_list"_s);
    if (!numberFromCountry.isNull())
        initialized.insert(u"NumberFromCountry"_s, numberFromCountry.trimmed());

    if (!initializing && AppXMLResponse::textForKey(rootObject, u"is_TC_stale"_s)
                                 .trimmed()
                                 .compare(u"true"_s, Qt::CaseInsensitive) == 0)
        settings.setTAndCAccepted(false);

    const QString redirect = AppXMLResponse::textForKey(rootObject, u"redirect_url"_s).trimmed();
    if (!redirect.isEmpty())
        applyRedirect(redirect);

    for (const auto &[element, entry] : kTextEntries) {
        const QString text = AppXMLResponse::textForKey(rootObject, QString::fromLatin1(element));
        if (!text.isNull())
            initialized.insert(QString::fromLatin1(entry), text);
    }

    applyTracking(AppXMLResponse::textForKey(rootObject, u"in_app_tracking"_s));

    if (rootObject.contains(u"countries"_s))
        applyCountries(AppXMLResponse::elementForKey(rootObject, u"countries"_s));

    if (rootObject.contains(u"products"_s))
        applyProducts(rootObject);

    for (const QVariant &data : safeArrayForKey(rootObject, u"data"_s)) {
        if (data.typeId() == QMetaType::QVariantMap)
            processMessage(data.toMap(), initialized, initializing);
    }

    settings.setInitializedSettings(initialized);
    if (markInitialized)
        settings.setLastInitializeSettingsTime(Clock::current().secondsSinceEpoch());
}

void SettingsInitializer::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

void SettingsInitializer::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    processResults(static_cast<ApiRequest *>(request), false);
    NotificationCenter::defaultCenter().postOnMainThread(kRefreshNotification, nullptr, {}, false);
    endWait();
}

void SettingsInitializer::didFailLoadWithError(URLRequest * /*request*/,
                                               const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void SettingsInitializer::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
