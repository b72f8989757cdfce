/*
 * Builds, signs and sends one API call, then passes the transport's callbacks on to the delegate.
 * The constructor copies the class defaults into the request, urlPath() signs the parameters and
 * freezes the address, and execute() records and sends the call. A finished load goes through the
 * error check and the clock and build record before the delegate hears of it. When a load ends,
 * the delegate is told first and the owner second, and the owner only if the request has survived
 * the delegate's callback.
 */
#include "ApiRequest.h"

#include "ApiRequestDelegate.h"
#include "ApiRequestError.h"
#include "AppXMLResponse.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localizer.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace {

// The mutex guards the three values beside it; the invocation counter is atomic and stays outside.
struct ClassDefaults
{
    std::mutex mutex;
    QVariantMap parameters;
    QString server;
    QString applicationPath;
};

ClassDefaults &classDefaults()
{
    // Allocated once and never freed, so code that runs during static destruction can still reach
    // it.
    static auto *defaults = new ClassDefaults;
    return *defaults;
}

// Requests are made on the main thread and on the network thread alike.
std::atomic<int> invocationCounter{0};

// One per thread: a collator is not safe to share between threads.
const QCollator &signatureCollator()
{
    // Built on the thread's first call and reused afterwards. The locale is fixed because the
    // order of the names enters the signature.
    thread_local std::optional<QCollator> collator;
    if (!collator)
        collator.emplace(QLocale(QLocale::English, QLocale::UnitedStates));
    return *collator;
}

} // namespace

std::unique_ptr<ApiRequest>
ApiRequest::apiRequestWithMethodName(const QString &methodName,
                                     ApiRequestDelegate *apiRequestDelegate)
{
    return std::make_unique<ApiRequest>(methodName, apiRequestDelegate);
}

// fetch_add() returns the count before the addition, so the first request gets 0 + 1 = 1, and
// requests made on two threads at once get different ids. The server and path are copied here:
// changing a default later does not touch this request.
ApiRequest::ApiRequest(const QString &methodName, ApiRequestDelegate *apiRequestDelegate)
    : m_methodName(methodName), m_publicKey(Configuration::apiKey()),
      m_privateKey(Configuration::apiSigningKey()),
      m_invocationId(invocationCounter.fetch_add(1) + 1), m_server(defaultServer()),
      m_applicationPath(defaultApplicationPath())
{
    setApiRequestDelegate(apiRequestDelegate);
    // The transport reports to the request itself; the conversion to URLRequestDelegate is
    // private, so it can only be made inside the class.
    setDelegate(this);
    setHttpMethod(QStringLiteral("POST"));
    setResponse(std::make_shared<AppXMLResponse>());

    QVariantMap &fields = parameters();
    fields.insert(QStringLiteral("invocation_id"), QString::number(m_invocationId));
    fields.insert(QStringLiteral("api_key"), m_publicKey);
    // Inserted after the two fields above, so a class default with the same name as one of them
    // replaces it.
    const QVariantMap defaults = defaultParameters();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        fields.insert(it.key(), it.value());
}

ApiRequest::~ApiRequest() = default;

ApiRequestDelegate *ApiRequest::apiRequestDelegate() const
{
    // The pointer alone cannot tell that its target is gone, so the token decides. An empty token
    // counts as expired too, which covers a request without a delegate.
    return m_apiRequestDelegateToken.expired() ? nullptr : m_apiRequestDelegate;
}

void ApiRequest::setApiRequestDelegate(ApiRequestDelegate *delegate)
{
    // Pointer and token change together; a token left from an earlier delegate would vouch for the
    // wrong object.
    m_apiRequestDelegate = delegate;
    m_apiRequestDelegateToken =
        delegate ? delegate->apiRequestDelegateToken() : std::weak_ptr<void>();
}

void ApiRequest::reportLoadEnded()
{
    if (!m_loadEnded)
        return;
    // Taken out first: the owner is told once, and may let go of the request while it runs.
    const std::function<void(ApiRequest *)> loadEnded = std::move(m_loadEnded);
    // A moved-from std::function has an unspecified state; only the explicit null makes the check
    // above stop a second report.
    m_loadEnded = nullptr;
    loadEnded(this);
}

QStringList ApiRequest::sortedParameterNames(const QVariantMap &parameters)
{
    QStringList names = parameters.keys();
    const QCollator &collator = signatureCollator();
    // The keys arrive in the map's own order, and the stable sort keeps that order for names that
    // the collator holds equal, so the same parameters give the same text each time.
    std::stable_sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

// With the key "k" and the parameters b=2 and a=1, the hashed text is "ka1b2". The order in which
// the parameters were inserted has no effect.
QString ApiRequest::signatureForParameters(const QVariantMap &parameters, const QString &signingKey)
{
    QString text = signingKey;
    for (const QString &name : sortedParameterNames(parameters))
        text += name + parameters.value(name).toString();
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void ApiRequest::fixUrlAndSignature()
{
    // A second pass over a POST would sign "api_sig" along with the rest and so change the
    // signature; the flag keeps the first result.
    if (m_urlFixed)
        return;
    m_urlFixed = true;
    const QString scheme =
        Settings::sharedInstance().useSsl() ? QStringLiteral("https") : QStringLiteral("http");
    const QString baseUrl = Localizer::format(QStringLiteral("%@://%@/%@/%@.aspx"),
                                              {scheme, m_server, m_applicationPath, m_methodName});
    const QVariantMap &fields = parameters();
    // Must come before the insertion below: `fields` refers to the live parameter map, and the
    // signature must not cover itself.
    const QString signature = signatureForParameters(fields, m_privateKey);
    // A request other than GET carries the signature among its parameters and keeps a bare
    // address. A GET leaves the parameters as they are and puts everything in the query.
    if (httpMethod() != QLatin1String("GET")) {
        parameters().insert(QStringLiteral("api_sig"), signature);
        m_fixedUrlPath = baseUrl;
        return;
    }
    QStringList pairs;
    // The signature was made from the raw values, while the query carries them escaped; signing
    // the escaped text would give another hash. The names are written as they are.
    for (const QString &name : sortedParameterNames(fields))
        pairs.append(name + QLatin1Char('=') +
                     KolvoAdditions::stringWithPercentEscapes(fields.value(name).toString()));
    // Lower-case hexadecimal needs no escaping.
    pairs.append(QStringLiteral("api_sig=") + signature);
    m_fixedUrlPath = baseUrl + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QString ApiRequest::urlPath() const
{
    // Signing adds "api_sig" to the parameters once; requests are never made const.
    const_cast<ApiRequest *>(this)->fixUrlAndSignature();
    return m_fixedUrlPath;
}

XMLResponse *ApiRequest::xmlResponse() const
{
    // The cast also gives nullptr when there is no response at all.
    return dynamic_cast<XMLResponse *>(response().get());
}

void ApiRequest::execute()
{
    // Asked for before sending, because this is what puts the signature into a POST's parameters.
    const QString url = urlPath();
    // Only the address: a GET's query would carry the tokens and the signature.
    const QString address = url.section(QLatin1Char('?'), 0, 0);
    Settings::sharedInstance().setLastAction(
        Localizer::format(QStringLiteral("\n\nCalling API:%@: %@\n"), {m_methodName, address}));
    send();
}

void ApiRequest::requestDidStartLoad(URLRequest * /*request*/)
{
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->requestDidStartLoad(this);
}

void ApiRequest::requestDidUploadData(URLRequest * /*request*/, qint64 bytesSent, qint64 bytesTotal)
{
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->requestDidUploadData(this, bytesSent, bytesTotal);
}

void ApiRequest::requestDidFinishLoad(URLRequest * /*request*/)
{
    // Taken before the first delegate call, since the error callback below may already destroy the
    // request.
    const std::weak_ptr<void> alive = m_alive.watch();
    if (const std::optional<ApiRequestError> error =
            ApiRequestError::apiRequestErrorWithApiRequest(this)) {
        ApiRequestDelegate *target = apiRequestDelegate();
        const bool handled = target && target->handledApiRequestError(this, *error);
        // From here on the members may be used only if the request still exists.
        if (alive.expired())
            return;
        if (!handled) {
            ErrorHandler &errorHandler = ErrorHandler::sharedInstance();
            // The alert is the last resort, shown only when the error did not lead to its page.
            if (!errorHandler.flippedToUrl(*error))
                errorHandler.showApiRequestError(*error);
        }
    }
    // A reply with an error still records the clock and build, and is still reported as a finish.
    recordServerClockAndBuild();
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->requestDidFinishLoad(this);
    // The delegate may have destroyed the request; then there is nobody left to tell.
    if (!alive.expired())
        reportLoadEnded();
}

void ApiRequest::recordServerClockAndBuild()
{
    const XMLResponse *reply = xmlResponse();
    if (!reply)
        return;
    const QVariantMap root = reply->rootObject();
    Settings &settings = Settings::sharedInstance();
    const QString serverTime = AppXMLResponse::textForKey(root, QStringLiteral("server_time"));
    // A reply without the time leaves the stored difference alone, whereas a time that cannot be
    // read resets it to 0.
    if (!serverTime.isNull()) {
        const QDateTime serverDate = KolvoAdditions::dateFromKolvoTimestamp(serverTime);
        // Positive when the server is ahead: a client at 12:00:00.000 and a server at 12:00:02.500
        // give 2500 ms, stored as 2.5 seconds.
        const double delta = serverDate.isValid()
                                 ? double(Clock::current().now().msecsTo(serverDate)) / 1000.0
                                 : 0.0;
        settings.setDeltaServerTimeClientTime(delta);
    }
    const QString serverBuild = AppXMLResponse::textForKey(root, QStringLiteral("server_build"));
    if (!serverBuild.isNull())
        settings.setServerBuild(serverBuild);
}

void ApiRequest::didFailLoadWithError(URLRequest * /*request*/, const NetworkError &error)
{
    // Stored before the delegate is called, so the delegate can already read it. Without a
    // description the text is the method's name alone.
    Settings::sharedInstance().setLastQZError(
        error.localizedDescription.isEmpty()
            ? Localizer::format(QStringLiteral("%@"), {m_methodName})
            : Localizer::format(QStringLiteral("error: %@ %@"),
                                {m_methodName, error.localizedDescription}));
    const std::weak_ptr<void> alive = m_alive.watch();
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->didFailLoadWithError(this, error);
    // The delegate may have destroyed the request; then there is nobody left to tell.
    if (!alive.expired())
        reportLoadEnded();
}

// A cancelled load ends like a failed one for the delegate and the owner, but leaves the last
// error in the settings unchanged.
void ApiRequest::requestDidCancelLoad(URLRequest * /*request*/)
{
    const std::weak_ptr<void> alive = m_alive.watch();
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->requestDidCancelLoad(this);
    // The delegate may have destroyed the request; then there is nobody left to tell.
    if (!alive.expired())
        reportLoadEnded();
}

void ApiRequest::didReceiveAuthenticationChallenge(URLRequest * /*request*/,
                                                   AuthenticationChallenge &challenge)
{
    // Only credential challenges come here: the TLS layer evaluates the server's certificate
    // chain for its host name itself, and an untrusted chain fails the load.
    if (ApiRequestDelegate *target = apiRequestDelegate())
        target->didReceiveAuthenticationChallenge(this, challenge);
}

QVariantMap ApiRequest::defaultParameters()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    // The copy is made before the guard releases the lock, so the caller can walk through it
    // without locking.
    return d.parameters;
}

QString ApiRequest::defaultParameter(const QString &name)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    // An unknown name gives a null string.
    return d.parameters.value(name).toString();
}

void ApiRequest::setDefaultParameter(const QString &name, const QString &value)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    // Only null removes. An empty, non-null value is stored, and later requests carry the name
    // with an empty text.
    if (value.isNull())
        d.parameters.remove(name);
    else
        d.parameters.insert(name, value);
}

void ApiRequest::removeDefaultParameter(const QString &name)
{
    // QString() is null, which takes the removal branch.
    setDefaultParameter(name, QString());
}

QString ApiRequest::defaultServer()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.server;
}

void ApiRequest::setDefaultServer(const QString &server)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.server = server;
}

QString ApiRequest::defaultApplicationPath()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.applicationPath;
}

void ApiRequest::setDefaultApplicationPath(const QString &path)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.applicationPath = path;
}

void ApiRequest::resetClassDefaults()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.parameters.clear();
    d.server.clear();
    d.applicationPath.clear();
    // The next request adds 1 to this and gets id 1; ids already given out can then occur again.
    invocationCounter = 0;
}
