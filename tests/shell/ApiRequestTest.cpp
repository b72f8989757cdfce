/*
 * Runs ApiRequest against a local FakeService and checks what is signed and sent, and how replies,
 * reported errors and transport failures come back through the delegate, Settings, AlertView and
 * Navigator. A typical test prepares the canned reply, builds the request, runs it with
 * executeAndWait and compares the recorded order of delegate calls. Defaults and settings are
 * shared by the whole process and are picked up by a request as it is built, so a test sets them
 * before it creates the request that should see them. An alert may appear later than the end of
 * its request, which is why tests wait for one, or drain events before they say that none came.
 */
#include "ApiServiceFixture.h"

#include "Classes/shell/network/AppXMLResponse.h"
#include "platform/net/VariantTree.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>

namespace {

// Becomes the last part of the address, as in /RestWeb/get_messages.aspx, and stands in the
// recorded failure text, as in "error: get_messages ...".
const QString kMethod = QStringLiteral("get_messages");

// One fixed vector for the signature. The result is compared as text, so its hexadecimal digits
// must be in lower case.
struct SignatureCase
{
    const char *name;
    QVariantMap parameters;
    QString signingKey;
    QString expected;
};

} // namespace

class ApiRequestTest : public ApiServiceFixture
{
};

// Tests that compare a request with signatureForParameters would still pass if the algorithm
// itself changed, since both sides would change together. These fixed results would not.
TEST_F(ApiRequestTest, SignatureKnownVectors)
{
    // A QVariantMap walks its names by character code, here B, _c, a, while the signature needs
    // _c, a, B. The second case therefore fails if the map is signed without sorting it first.
    const SignatureCase cases[] = {
        {"two parameters", {{"a", "1"}, {"b", "2"}}, "key", "766df9dfa25c7fb037f38549648a41e7"},
        // Collation order: punctuation first, then letters regardless of case ("a" < "B").
        {"collated names",
         {{"B", "x"}, {"a", "y"}, {"_c", "z"}},
         "key",
         "00081b06d70723f40d7a0a3a967d31a1"},
        {"UTF-8 value",
         {{"name", QStringLiteral("\u00e9")}},
         "key",
         "c10751f38f1ff006be351631bab4d5b3"},
        {"built-in key",
         {{"a", "1"}, {"b", "2"}},
         "Zp4wN8tL3cH",
         "5f247f002a513b117b84983be93267dc"},
    };
    for (const SignatureCase &c : cases) {
        // A failed EXPECT does not end the loop, so the trace is what tells which vector went
        // wrong.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApiRequest::signatureForParameters(c.parameters, c.signingKey), c.expected);
    }
}

TEST_F(ApiRequestTest, SignatureOrderIsTheSameInEveryLocale)
{
    const QLocale saved;
    // Estonian collation puts "z" between "s" and "t"; the signature must not follow it.
    QLocale::setDefault(QLocale(QStringLiteral("et_EE")));
    // Holds both t and z, the pair that Estonian orders the other way: sorted by that locale the
    // list would end in z, t instead of t, z.
    const QVariantMap parameters{{"t", "1"}, {"z", "2"}, {"B", "3"}, {"a", "4"}, {"_c", "5"}};
    const QStringList sorted = ApiRequest::sortedParameterNames(parameters);
    // The default locale belongs to the whole process. It is put back before the check, so that
    // the outcome of the comparison cannot leave it changed for later tests.
    QLocale::setDefault(saved);
    EXPECT_EQ(sorted, (QStringList{"_c", "a", "B", "t", "z"}));
}

TEST_F(ApiRequestTest, SignatureDoesNotDependOnTheOrderParametersWereAdded)
{
    ApiRequest first(kMethod, nullptr);
    first.parameters().insert("a", "1");
    first.parameters().insert("b", "2");
    ApiRequest second(kMethod, nullptr);
    second.parameters().insert("b", "2");
    second.parameters().insert("a", "1");
    // Same invocation id, so that the two differ only in the order of adding.
    second.parameters().insert("invocation_id", first.parameters().value("invocation_id"));
    // Building the address is also the step that signs the parameters and stores api_sig among
    // them. All changes to the parameters, the copied invocation id included, have to come before
    // it.
    first.urlPath();
    second.urlPath();
    EXPECT_EQ(first.parameters().value("api_sig"), second.parameters().value("api_sig"));
    // The signature cannot cover itself, so api_sig is taken out before signing again. This works
    // on a copy, because the request's own api_sig is still needed for the comparison.
    QVariantMap signedFields = first.parameters();
    signedFields.remove("api_sig");
    EXPECT_EQ(first.parameters().value("api_sig").toString(),
              ApiRequest::signatureForParameters(signedFields, Configuration::apiSigningKey()));
}

TEST_F(ApiRequestTest, InvocationIdsCountFromOneAcrossMethods)
{
    ApiRequest first(QStringLiteral("get_messages"), nullptr);
    ApiRequest second(QStringLiteral("send_message"), nullptr);
    // One counter serves both methods, so the second request gets 2 although its method is new.
    // The exact numbers also need the counter to start anew for each test.
    EXPECT_EQ(first.invocationId(), 1);
    EXPECT_EQ(second.invocationId(), 2);
    EXPECT_EQ(first.parameters().value("invocation_id").toString(), "1");
    EXPECT_EQ(second.parameters().value("invocation_id").toString(), "2");
    EXPECT_EQ(first.parameters().value("api_key").toString(), Configuration::apiKey());
    // The public key is sent as api_key and the signing key is not. Their lengths differ, 10 and
    // 11, so taking one for the other would show here.
    EXPECT_EQ(first.publicKey().size(), 10);
    EXPECT_EQ(Configuration::apiSigningKey().size(), 11);
    EXPECT_EQ(first.httpMethod(), "POST");
    EXPECT_NE(dynamic_cast<AppXMLResponse *>(first.response().get()), nullptr);
    // Both calls give the same object, so what is parsed into the response is what a caller sees
    // through xmlResponse.
    EXPECT_EQ(first.xmlResponse(), first.response().get());
}

TEST_F(ApiRequestTest, InvocationIdsStayUniqueAcrossThreads)
{
    constexpr int kPerThread = 200;
    QList<int> ids[2];
    // Each request is a temporary that is gone before the next one is made, so a number must not
    // come back into use when its request is destroyed.
    auto make = [](QList<int> *out) {
        for (int i = 0; i < kPerThread; ++i)
            out->append(ApiRequest(kMethod, nullptr).invocationId());
    };
    // Each thread appends to a list of its own, and the worker's list is read only after wait().
    // The counter inside ApiRequest is thus the only thing here that the threads compete for.
    std::unique_ptr<QThread> worker(QThread::create(make, &ids[1]));
    worker->start();
    make(&ids[0]);
    worker->wait();
    QSet<int> all;
    for (const auto &list : ids)
        for (int id : list)
            all.insert(id);
    // If both threads were given the same number once, the set would hold 399 entries instead of
    // 400, because a duplicate adds nothing to it.
    EXPECT_EQ(all.size(), 2 * kPerThread);
    EXPECT_TRUE(all.contains(1));
    EXPECT_TRUE(all.contains(2 * kPerThread));
}

// A request copies the defaults when it is built. The early one keeps en_US, has no auth_token and
// stays with the local server, although all three defaults change before anything is read from it.
TEST_F(ApiRequestTest, DefaultParametersAreTakenAtCreation)
{
    ApiRequest::setDefaultParameter("client_name", "Kolvo");
    ApiRequest::setDefaultParameter("locale", "en_US");
    ApiRequest early(kMethod, nullptr);
    ApiRequest::setDefaultParameter("auth_token", "token-1");
    ApiRequest::setDefaultParameter("locale", "fr_FR");
    ApiRequest::setDefaultServer(QStringLiteral("elsewhere.example"));
    ApiRequest late(kMethod, nullptr);

    EXPECT_EQ(early.parameters().value("client_name").toString(), "Kolvo");
    EXPECT_EQ(early.parameters().value("locale").toString(), "en_US");
    EXPECT_FALSE(early.parameters().contains("auth_token"));
    EXPECT_EQ(early.server(), QStringLiteral("127.0.0.1:%1").arg(service.port()));
    EXPECT_EQ(early.applicationPath(), kApplicationPath);

    EXPECT_EQ(late.parameters().value("auth_token").toString(), "token-1");
    EXPECT_EQ(late.parameters().value("locale").toString(), "fr_FR");
    EXPECT_EQ(late.server(), "elsewhere.example");
}

// Nothing is executed here. The test only builds addresses and looks at what the first call to
// urlPath() settles.
TEST_F(ApiRequestTest, UrlUsesHttpsUnlessSslIsOffAndIsFixedOnFirstUse)
{
    const QString server = QStringLiteral("127.0.0.1:%1").arg(service.port());
    Settings::sharedInstance().setUseSsl(false);
    ApiRequest plain(kMethod, nullptr);
    EXPECT_EQ(plain.urlPath(), QStringLiteral("http://%1/RestWeb/get_messages.aspx").arg(server));

    Settings::sharedInstance().setUseSsl(true);
    ApiRequest secure(QStringLiteral("register"), nullptr);
    const QString url = secure.urlPath();
    EXPECT_EQ(url, QStringLiteral("https://%1/RestWeb/register.aspx").arg(server));
    const QString signature = secure.parameters().value("api_sig").toString();
    // Makes sure that there is a signature at all. Without this the last comparison of the test
    // would also hold between two empty strings.
    EXPECT_EQ(signature.size(), 32);

    // Later changes reach neither the URL nor the signature.
    Settings::sharedInstance().setUseSsl(false);
    secure.parameters().insert("late", "1");
    EXPECT_EQ(secure.urlPath(), url);
    EXPECT_EQ(secure.parameters().value("api_sig").toString(), signature);
}

TEST_F(ApiRequestTest, GetFormCarriesTheSortedEscapedParametersAndSignatureInTheUrl)
{
    ApiRequest request(kMethod, nullptr);
    request.setHttpMethod(QStringLiteral("GET"));
    request.parameters().insert("b", "x y");
    // With GET the signature goes into the address only and is not stored among the parameters.
    // The whole map can therefore be signed again below without taking anything out.
    const QString url = request.urlPath();
    const QString signature =
        ApiRequest::signatureForParameters(request.parameters(), Configuration::apiSigningKey());
    EXPECT_FALSE(request.parameters().contains("api_sig"));
    // The names are sorted as api_key, b, invocation_id, and api_sig follows at the end, outside
    // that order. To arg() the escaped space %20 looks like marker number 20; it survives because
    // the three values fill the lower markers %1, %2 and %3. A fourth value would replace it.
    EXPECT_EQ(url, QStringLiteral("https://127.0.0.1:%1/RestWeb/get_messages.aspx?api_key=%2"
                                  "&b=x%20y&invocation_id=1&api_sig=%3")
                       .arg(service.port())
                       .arg(Configuration::apiKey(), signature));

    // The last action keeps the address only, not the query with the signature.
    RecordingApiDelegate delegate;
    request.setApiRequestDelegate(&delegate);
    replyWithBody(kMethod, "<response/>");
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_FALSE(Settings::sharedInstance().lastAction().contains(signature));
    EXPECT_FALSE(Settings::sharedInstance().lastAction().contains('?'));
}

TEST_F(ApiRequestTest, ExecuteSendsSignedMultipartFieldsAndRecordsTheLastAction)
{
    // From here on the service checks each signature against the fields it received, so the test
    // does not depend only on what the request says about itself.
    service.requireApiSignature(Configuration::apiSigningKey());
    replyWithBody(kMethod, "<response><ok/></response>");
    ApiRequest::setDefaultParameter("device_id", "device-7");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    request.parameters().insert("last_svr_msg_id", "0");
    // A letter outside ASCII together with & and < shows whether a field is wrongly encoded or
    // escaped on its way through the multipart body.
    request.parameters().insert("text", QStringLiteral("caf\u00e9 & <b>"));

    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"start", "finish"}));
    EXPECT_TRUE(service.signatureFailures().isEmpty())
        << service.signatureFailures().join('\n').toStdString();

    const QList<FakeService::Request> received = service.requestsForPath(pathOf(kMethod));
    // Has to be an ASSERT, since first() must not be called on an empty list.
    ASSERT_EQ(received.size(), 1);
    const FakeService::Request &sent = received.first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_EQ(sent.fields.value("invocation_id"), "1");
    EXPECT_EQ(sent.fields.value("api_key"), Configuration::apiKey());
    EXPECT_EQ(sent.fields.value("device_id"), "device-7");
    EXPECT_EQ(sent.fields.value("text"), QStringLiteral("caf\u00e9 & <b>"));
    EXPECT_EQ(sent.fields.value("api_sig"), request.parameters().value("api_sig").toString());
    // The six are api_key, invocation_id, device_id, last_svr_msg_id, text and api_sig. A seventh
    // would mean that the request sends something nobody set.
    EXPECT_EQ(sent.fields.uniqueKeys().size(), 6);
    // The signing key only goes into the computation of api_sig. It must not travel in a field,
    // nor turn up in the last action, which is checked further down.
    for (const QString &value : sent.fields)
        EXPECT_FALSE(value.contains(Configuration::apiSigningKey()));

    const QString lastAction = Settings::sharedInstance().lastAction();
    EXPECT_EQ(lastAction, QStringLiteral("\n\nCalling API:get_messages: "
                                         "https://127.0.0.1:%1/RestWeb/get_messages.aspx\n")
                              .arg(service.port()));
    EXPECT_FALSE(lastAction.contains(Configuration::apiSigningKey()));
}

TEST_F(ApiRequestTest, AWrongSigningKeyIsRejectedAndEndsOnTheFailurePath)
{
    service.requireApiSignature(Configuration::apiSigningKey());
    replyWithBody(kMethod, "<response/>");
    // The override is in place only while the request is built, yet the request still signs with
    // the wrong key after the variable is gone, so the key is taken at creation. The service was
    // given the right key before this line, and the two then disagree.
    qputenv("KOLVO_API_SIGNING_KEY", "NotTheKey01");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    qunsetenv("KOLVO_API_SIGNING_KEY");

    // True means that the request has ended, not that it succeeded, so the recorded calls have to
    // be checked as well.
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"start", "fail"}));
    ASSERT_EQ(service.signatureFailures().size(), 1);
    EXPECT_TRUE(service.signatureFailures().first().startsWith(pathOf(kMethod)));
    const QString lastError = Settings::sharedInstance().lastQZError();
    // The text is "error: ", the method name, a space and then the description, which here carries
    // the HTTP status 403.
    EXPECT_TRUE(lastError.startsWith("error: get_messages ")) << lastError.toStdString();
    EXPECT_TRUE(lastError.contains("403"));
    EXPECT_FALSE(lastError.contains("NotTheKey01"));
    // Transport failures show nothing by themselves.
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ApiRequestTest, ServerTimeAndBuildAreRecorded)
{
    struct Case
    {
        const char *fixture;
        std::optional<QDateTime> serverTime; // nothing: the delta becomes 0
        QString build;                       // null: left as it was
    };
    const QDateTime serverTime(QDate(2011, 3, 4), QTime(9, 20, 30, 500), Qt::UTC);
    const Case cases[] = {
        {"server_time_zone.xml", serverTime, "6401"},
        {"server_time_utc.xml", serverTime, QString()},
        {"server_time_bad.xml", std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        Settings &settings = Settings::sharedInstance();
        // Starting values that no case expects from a reply. An unreadable time must turn 42 into
        // 0, and a reply without a build must leave "previous" alone.
        settings.setDeltaServerTimeClientTime(42.0);
        settings.setServerBuild("previous");
        replyWithFixture(kMethod, QString::fromLatin1(c.fixture));
        RecordingApiDelegate delegate;
        ApiRequest request(kMethod, &delegate);
        ASSERT_TRUE(executeAndWait(request, delegate));
        ASSERT_EQ(delegate.calls.last(), "finish");
        // The delta is server time minus client time in seconds, so a server time in 2011 gives a
        // large negative number. The clock runs on between the reply and this line, and the
        // tolerance of 5 seconds covers that.
        if (c.serverTime) {
            const double expected =
                double(QDateTime::currentDateTimeUtc().msecsTo(*c.serverTime)) / 1000.0;
            EXPECT_NEAR(settings.deltaServerTimeClientTime(), expected, 5.0);
        } else {
            EXPECT_EQ(settings.deltaServerTimeClientTime(), 0.0);
        }
        // A null build in the case means that the reply must not touch the stored one, so the
        // starting value is expected back.
        EXPECT_EQ(settings.serverBuild(), c.build.isNull() ? QStringLiteral("previous") : c.build);
    }
}

// The fixed server times lie in 2011 and give negative deltas only. This checks the other sign: a
// server one hour ahead gives about +3600.
TEST_F(ApiRequestTest, ServerAheadGivesAPositiveDelta)
{
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
    replyWithBody(kMethod, "<response><server_time>" +
                               KolvoAdditions::kolvoTimestampString(ahead).toUtf8() +
                               "</server_time></response>");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_NEAR(Settings::sharedInstance().deltaServerTimeClientTime(), 3600.0, 5.0);
}

TEST_F(ApiRequestTest, ErrorWithMessageGoesToTheDelegateThenAnAlertAndTheReplyIsStillForwarded)
{
    replyWithFixture(kMethod, "error_message.xml");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));

    // An error inside a well-formed reply is not a transport failure. The delegate is first asked
    // whether it handles the error and then still gets "finish", never "fail".
    EXPECT_EQ(delegate.calls, (QStringList{"start", "handled", "finish"}));
    ASSERT_TRUE(delegate.error.has_value());
    const ApiRequestError &error = *delegate.error;
    EXPECT_EQ(error.domain(), Settings::sharedInstance().clientName());
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.localizedDescription(), "That e-mail address belongs to another account.");
    EXPECT_EQ(error.apiErrorCode(), "email_exists");
    // Without an address in the reply the key is absent from userInfo altogether, not present with
    // an empty value.
    EXPECT_TRUE(error.url().isNull());
    EXPECT_FALSE(error.userInfo().contains(ApiRequestError::kUrlKey));
    EXPECT_EQ(error.methodName(), kMethod);
    EXPECT_EQ(error.apiRequest(), &request);
    // The error holds the request as a bare pointer, which does not keep it alive. Whoever stores
    // the error must not follow this pointer after the request is destroyed.
    EXPECT_EQ(error.userInfo().value(ApiRequestError::kApiRequestKey).value<void *>(),
              static_cast<void *>(&request));
    // The rest of the reply is read as usual.
    EXPECT_EQ(Settings::sharedInstance().serverBuild(), "2011.3.17");

    // The delegate left the error unhandled, so an alert is due. It may come after the request has
    // ended, hence the wait.
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(AlertView::visibleAlert()->title(), "Oops");
    EXPECT_EQ(visibleAlertMessage(), "That e-mail address belongs to another account.");
}

TEST_F(ApiRequestTest, ADelegateThatHandlesTheErrorSuppressesAlertAndPage)
{
    // The web screen is mapped although no page is expected. Without the mapping no page could
    // open anyway, and the check at the end would prove nothing about the delegate's answer.
    mapWebScreen();
    replyWithFixture(kMethod, "error_url.xml");
    RecordingApiDelegate delegate;
    delegate.answerHandled = true;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"start", "handled", "finish"}));
    // Gives an alert or a page that was queued despite the answer the chance to appear before the
    // test says that there is none.
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), nullptr);
}

// With no message in the reply the error id serves as both description and code, as "inactive"
// does in the first case.
TEST_F(ApiRequestTest, ErrorDescriptionFallsBackToTheIdAndAttributesAreAccepted)
{
    struct Case
    {
        const char *fixture;
        QString description;
        QString code;
    };
    const Case cases[] = {
        {"error_inactive.xml", "inactive", "inactive"},
        {"error_attributes.xml", "No number is free for this country.", "no_numbers_available"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        replyWithFixture(kMethod, QString::fromLatin1(c.fixture));
        RecordingApiDelegate delegate;
        // Keeps the first case from raising an alert that would still be on screen during the
        // second.
        delegate.answerHandled = true;
        ApiRequest request(kMethod, &delegate);
        ASSERT_TRUE(executeAndWait(request, delegate));
        ASSERT_TRUE(delegate.error.has_value());
        EXPECT_EQ(delegate.error->localizedDescription(), c.description);
        EXPECT_EQ(delegate.error->apiErrorCode(), c.code);
    }
}

TEST_F(ApiRequestTest, AnErrorWithNeitherMessageNorIdHasNoDescription)
{
    // An empty message element counts as no message. Both keys are then left out of userInfo, so a
    // reader has to allow for their absence.
    replyWithBody(kMethod, "<response><error><message/></error></response>");
    RecordingApiDelegate delegate;
    delegate.answerHandled = true;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    ASSERT_TRUE(delegate.error.has_value());
    EXPECT_FALSE(delegate.error->userInfo().contains(KolvoError::kLocalizedDescriptionKey));
    EXPECT_FALSE(delegate.error->userInfo().contains(ApiRequestError::kApiErrorCodeKey));
}

TEST_F(ApiRequestTest, AnErrorPageOpensInsteadOfAnAlert)
{
    mapWebScreen();
    replyWithFixture(kMethod, "error_url.xml");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"start", "handled", "finish"}));
    ASSERT_TRUE(waitUntil([] { return Navigator::sharedInstance().topViewController(); }));
    // The cast shows that the address led to the screen mapped for web pages and not to some other
    // controller. The ASSERT is needed because the pointer is followed next.
    auto *page = dynamic_cast<PageScreen *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url, "https://www.kolvo.net/upgrade");
    // The page replaces the alert, so an alert that came after the page would be wrong too.
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ApiRequestTest, AnErrorUrlThatWouldReachAnOperationShowsTheAlertInstead)
{
    mapWebScreen();
    int operationRuns = 0;
    Navigator::sharedInstance().urlMap().fromObjectOperation(
        this, QStringLiteral("tt://login"), nullptr, [&](const QVariantMap &) { ++operationRuns; });
    // The first address is one that the application itself can open, and the other two have
    // schemes that are not those of web pages. For all three the message is shown and the address
    // is left alone.
    const QByteArray urls[] = {"tt://login", "javascript:alert(1)", "file:///etc/passwd"};
    for (const QByteArray &url : urls) {
        SCOPED_TRACE(url.constData());
        replyWithBody(kMethod, "<response><error><id>x</id><message>Read this</message><url>" +
                                   url + "</url></error></response>");
        RecordingApiDelegate delegate;
        ApiRequest request(kMethod, &delegate);
        ASSERT_TRUE(executeAndWait(request, delegate));
        ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
        EXPECT_EQ(visibleAlertMessage(), "Read this");
        // Closes the alert before the next round. If it stayed, the next wait would be satisfied
        // at once by the old alert, which has the same text.
        AlertView::visibleAlert()->pressButton(0);
        EXPECT_EQ(Navigator::sharedInstance().topViewController(), nullptr);
    }
    EXPECT_EQ(operationRuns, 0);
}

TEST_F(ApiRequestTest, ADelegateMayDestroyTheRequestWhileHandlingTheError)
{
    replyWithFixture(kMethod, "error_message.xml");
    RecordingApiDelegate delegate;
    delegate.answerHandled = true;
    auto request = ApiRequest::apiRequestWithMethodName(kMethod, &delegate);
    // The request is destroyed inside its own callback, so after this returns it must not touch
    // its members or call the delegate again.
    delegate.onHandled = [&request] {
        request.reset();
    };
    request->execute();
    // Waits for "handled" because neither "finish" nor "fail" can follow once the request is gone.
    // Draining events afterwards lets a call that was still queued show itself.
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.contains("handled"); }));
    drainEvents();
    EXPECT_EQ(request, nullptr);
    EXPECT_EQ(delegate.calls, (QStringList{"start", "handled"}));
}

// XML 1.0 does not allow characters such as bell and backspace, so a parser would refuse the whole
// reply if they were left in.
TEST_F(ApiRequestTest, ControlCharactersAreRemovedBeforeParsing)
{
    replyWithFixture(kMethod, "control_characters.xml");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    ASSERT_EQ(delegate.calls.last(), "finish");
    const QVariantMap messages =
        AppXMLResponse::elementForKey(request.xmlResponse()->rootObject(), "messages");
    const QVariantList list = safeArrayForKey(messages, "message");
    // The checks below read entries 0 and 1, and at() needs both to exist.
    ASSERT_EQ(list.size(), 2);
    const QVariantMap first = list.at(0).toMap();
    EXPECT_EQ(first.value("id").toString(), "1");
    EXPECT_EQ(AppXMLResponse::textForKey(first, "body"), "Bell and backspace");
    // Tab, line feed and carriage return stay (XML reads CR LF as LF).
    EXPECT_EQ(AppXMLResponse::textForKey(list.at(1).toMap(), "body"),
              QStringLiteral("tab\there\nline \u00e9"));
}

// In Latin-1 the letter é is the single byte E9, and E9 followed by a space is not valid UTF-8.
// Such a body has to reach the parser with its bytes unchanged, and the U+007F in the name must
// still be there afterwards.
TEST_F(ApiRequestTest, ABodyThatIsNotUtf8IsParsedAsItCame)
{
    replyWithFixture(kMethod, "latin1.xml");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(AppXMLResponse::textForKey(request.xmlResponse()->rootObject(), "name"),
              QStringLiteral("Caf\u00e9 \u007fnoir"));
}

// A body that cannot be parsed still ends in "finish", so a delegate has to be ready for an empty
// tree. The stored delta keeps its 7, unlike with an unreadable server time, which sets it to 0.
TEST_F(ApiRequestTest, ABodyThatIsNotXmlGivesAnEmptyTreeAndNoError)
{
    Settings::sharedInstance().setDeltaServerTimeClientTime(7.0);
    replyWithFixture(kMethod, "not_xml.html");
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"start", "finish"}));
    EXPECT_TRUE(request.xmlResponse()->rootObject().isEmpty());
    EXPECT_EQ(Settings::sharedInstance().deltaServerTimeClientTime(), 7.0);
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ApiRequestTest, TransportFailureIsStoredAndForwardedWithoutAnAlert)
{
    // The port is read while the service still listens. Once it has stopped nothing accepts
    // connections there, which gives a refusal at once instead of a timeout.
    const int port = service.port();
    service.stop();
    // Has to come before the request is built, since a request takes its server from the defaults
    // at creation.
    Settings::sharedInstance().setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(port));
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls.last(), "fail");
    ASSERT_TRUE(delegate.failure.has_value());
    EXPECT_EQ(delegate.failure->code, NetworkError::CannotConnectToHost);
    EXPECT_EQ(Settings::sharedInstance().lastQZError(),
              "error: get_messages " + delegate.failure->localizedDescription);
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ApiRequestTest, FailureTextWithAndWithoutDescription)
{
    struct Case
    {
        QString description;
        QString expected;
    };
    // Without a description the recorded text is the bare method name, with neither the "error: "
    // prefix nor a trailing space.
    const Case cases[] = {
        {"The request timed out.", "error: get_messages The request timed out."},
        {QString(), "get_messages"},
    };
    for (const Case &c : cases) {
        RecordingApiDelegate delegate;
        ApiRequest request(kMethod, &delegate);
        // The request hears of failures as its own URL-request delegate.
        request.delegate()->didFailLoadWithError(
            &request, NetworkError{NetworkError::kURLErrorDomain, -1, c.description});
        EXPECT_EQ(Settings::sharedInstance().lastQZError(), c.expected);
        // The failure is handed in directly and execute() is never called, so there is no "start"
        // before it.
        EXPECT_EQ(delegate.calls, QStringList{"fail"});
    }
}

TEST_F(ApiRequestTest, AnUntrustedCertificateFailsThroughTheFailurePath)
{
    // Uses a second service with a certificate of its own. The default server and the SSL setting
    // are pointed at it before the request is created.
    FakeService secure;
    ASSERT_TRUE(secure.startWithSelfSignedCertificate());
    FakeService::Reply reply;
    reply.body = "<response/>";
    secure.setReply(pathOf(kMethod), reply);
    Settings::sharedInstance().setUseSsl(true);
    Settings::sharedInstance().setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(secure.port()));
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    ASSERT_TRUE(executeAndWait(request, delegate));
    EXPECT_EQ(delegate.calls.last(), "fail");
    ASSERT_TRUE(delegate.failure.has_value());
    EXPECT_EQ(delegate.failure->code, NetworkError::ServerCertificateUntrusted);
    // The delegate is not asked about the certificate. The request fails on its own, so a delegate
    // gets no chance to accept it.
    EXPECT_EQ(delegate.challenges, 0);
    EXPECT_TRUE(Settings::sharedInstance().lastQZError().startsWith("error: get_messages "));
    secure.stop();
}

TEST_F(ApiRequestTest, CancellationIsForwarded)
{
    FakeService::Reply hang;
    hang.neverAnswer = true;
    service.setReply(pathOf(kMethod), hang);
    RecordingApiDelegate delegate;
    ApiRequest request(kMethod, &delegate);
    request.execute();
    // Cancels only after the service has received the request, so that the test covers a request
    // under way and not one still waiting to be sent.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    request.cancel();
    // Checked right after cancel() with no events processed in between, so the delegate has to be
    // told before cancel() returns.
    EXPECT_EQ(delegate.calls, (QStringList{"start", "cancel"}));
}

TEST_F(ApiRequestTest, ARequestOnAWorkerThreadAnswersThereAndItsAlertReachesTheMainThread)
{
    replyWithFixture(kMethod, "error_message.xml");
    QThread *callbackThread = nullptr;
    QStringList calls;
    // Delegate and request are both created on the worker, and the local loop there delivers their
    // events. The results are copied out before both go out of scope, and the main thread reads
    // them only after wait().
    std::unique_ptr<QThread> worker(QThread::create([&] {
        RecordingApiDelegate delegate;
        ApiRequest request(kMethod, &delegate);
        request.execute();
        QEventLoop loop;
        // Shorter than the 15 seconds the main thread waits, so a request that never ends lets the
        // worker finish and fails on the recorded calls.
        const QDeadlineTimer deadline(10000);
        while (!delegate.ended() && !deadline.hasExpired())
            loop.processEvents(QEventLoop::AllEvents, 20);
        callbackThread = delegate.finishThread;
        calls = delegate.calls;
    }));
    worker->start();
    // The worker never waits for the main thread, which turns no event loop meanwhile.
    ASSERT_TRUE(worker->wait(15000));
    EXPECT_EQ(calls, (QStringList{"start", "handled", "finish"}));
    EXPECT_EQ(callbackThread, worker.get());
    // The main thread has processed no events yet, so the alert cannot be visible. It appears in
    // the wait below, when the request that caused it no longer exists.
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(visibleAlertMessage(), "That e-mail address belongs to another account.");
}
