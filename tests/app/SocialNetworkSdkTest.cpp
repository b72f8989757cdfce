/*
 * Runs the social network session, its requests and its dialogs against a LocalService started
 * with an identity from TrustedAuthority, and checks what they report and in which order. One
 * recorder serves as delegate for all three and turns each callback into a line of one list, so a
 * test can compare a whole sequence at once. Tests that need a connected session begin with signIn
 * and then clear the list if its login line would be in the way. Where an answer arrives through
 * the event loop, the test waits for it before comparing. The last test needs neither service nor
 * session and feeds reply bodies straight to the parser.
 */
#include "platform/services/SocialNetworkDialogDelegate.h"
#include "platform/services/SocialNetworkLoginDialog.h"
#include "platform/services/SocialNetworkPostDialog.h"
#include "platform/services/SocialNetworkRequest.h"
#include "platform/services/SocialNetworkRequestDelegate.h"
#include "platform/services/SocialNetworkSession.h"
#include "platform/services/SocialNetworkSessionDelegate.h"
#include "platform/ui/PlatformUi.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TrustedAuthority.h"
#include "tests/ui/InputTestSupport.h"
#include "tools/localservice/LocalService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

// Every callback of the session, the requests and the dialogs, as short texts.
class SdkRecorder : public SocialNetworkSessionDelegate,
                    public SocialNetworkRequestDelegate,
                    public SocialNetworkDialogDelegate
{
public:
    void sessionDidLogin(SocialNetworkSession *, qint64 uid) override
    {
        // Must stay the same text as loginCall(), which the tests search for and compare with.
        calls << u"login %1"_s.arg(uid);
    }
    void sessionDidNotLogin(SocialNetworkSession *, bool cancelled) override
    {
        calls << (cancelled ? u"login cancelled"_s : u"login failed"_s);
    }
    void sessionWillLogout(SocialNetworkSession *, qint64) override { calls << u"will logout"_s; }
    void sessionDidLogout(SocialNetworkSession *) override { calls << u"did logout"_s; }
    void requestDidLoad(SocialNetworkRequest *request, const QVariant &result) override
    {
        // The result is wrapped in an object under "r" because a JSON document holds an object or
        // an array at its top, so a bare number could not be printed: 0 becomes {"r":0}. The tag
        // from userInfo() tells apart requests that share this recorder. Both values go into one
        // arg() call, so a percent sign in the result is not taken for a placeholder.
        calls << u"%1 loaded %2"_s.arg(
            request->userInfo().toString(),
            QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{{u"r"_s, result}})
                                  .toJson(QJsonDocument::Compact)));
    }
    void requestDidFail(SocialNetworkRequest *request, const QString &error) override
    {
        calls << u"%1 failed %2"_s.arg(request->userInfo().toString(), error);
    }
    void requestWasCancelled(SocialNetworkRequest *request) override
    {
        calls << u"%1 cancelled"_s.arg(request->userInfo().toString());
    }
    void dialogDidSucceed(SocialNetworkDialog *) override { calls << u"dialog succeeded"_s; }
    void dialogDidCancel(SocialNetworkDialog *) override { calls << u"dialog cancelled"_s; }
    void dialogDidFail(SocialNetworkDialog *, const QString &error) override
    {
        calls << u"dialog failed "_s + error;
    }

    // Lines in order of arrival. The recorder never empties the list itself; a test clears it
    // before the part it wants to measure.
    QStringList calls;
};

// The social network's SDK stand-in against the local service's social network and proxy, over
// HTTPS with every check on.
class SocialNetworkSdkTest : public EngineFixture
{
protected:
    // The service must be running before makeSession() asks it for its addresses. If it does not
    // start, the fatal failure skips the test body, but TearDown() still runs.
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Application::sharedInstance().window().show();
    }

    // Takes things down in order of dependence: the login and post dialogs were built on the raw
    // session pointer, so they go before the session, and the session goes before the service it
    // talks to.
    void TearDown() override
    {
        for (SocialNetworkDialog *dialog : SocialNetworkDialog::openDialogs())
            delete dialog;
        session.reset();
        service.stop();
        EngineFixture::TearDown();
    }

    std::unique_ptr<SocialNetworkSession> makeSession(const QString &proxy = {})
    {
        // An empty proxy stands for the service's own one. The plus of the mobile number is
        // written %2B, since a bare plus in a query can be read as a space; the service then sees
        // +15550001111. The session gets the recorder's address and so must not outlive it.
        return std::make_unique<SocialNetworkSession>(
            LocalService::kSocialApiKey,
            proxy.isEmpty()
                ? service.baseUrl() + u"/RestWeb/facebookproxy.aspx?mobileNumber=%2B15550001111"_s
                : proxy,
            service.socialUrl(), &recorder);
    }

    // Signs in through the login dialog as a person does.
    void signIn()
    {
        session = makeSession();
        auto *dialog = new SocialNetworkLoginDialog(session.get());
        dialog->show(&Application::sharedInstance().window());
        dialog->emailField()->setFocus();
        input::type(dialog->emailField(), LocalService::kSocialEmail);
        input::type(dialog->passwordField(), LocalService::kSocialPassword);
        dialog->actionButton()->click();
        // Both waits matter: the connection and the login line are separate signs. If signIn()
        // returned before the line was recorded, it could land in the list after a test had
        // cleared it.
        ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
        ASSERT_TRUE(waitUntil([&] { return recorder.calls.contains(loginCall()); }));
    }

    static QString loginCall() { return u"login %1"_s.arg(LocalService::kSocialUid); }

    TrustedAuthority authority;
    LocalService service;
    SdkRecorder recorder;
    // Declared after the recorder, so that it is also destroyed before it.
    std::unique_ptr<SocialNetworkSession> session;
};

TEST_F(SocialNetworkSdkTest, TheSessionComesFromTheProxyAndIsKeptOwnerOnly)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(session->uid(), LocalService::kSocialUid);
    EXPECT_FALSE(session->sessionSecret().isEmpty());
    EXPECT_EQ(service.lastProxyMobileNumber(), u"+15550001111"_s);

    const QString kept = SocialNetworkSession::storagePath();
    ASSERT_TRUE(QFile::exists(kept));
    // The mask leaves out the owner's read and write bits, which may be set. Mode 0600 gives an
    // empty result and passes; 0640 would leave ReadGroup and fail.
    EXPECT_EQ(QFile::permissions(kept) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOwner),
              QFile::Permissions());

    // Another session of the same key resumes it, and tells its delegates on the next turn.
    SdkRecorder other;
    SocialNetworkSession resumed(LocalService::kSocialApiKey, session->proxyUrl(),
                                 service.socialUrl(), &other);
    EXPECT_TRUE(resumed.resume());
    // Checked before the event loop turns again: resume() has already returned true, but its
    // delegate must not have been called from inside it.
    EXPECT_TRUE(other.calls.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return other.calls == QStringList{loginCall()}; }));
    EXPECT_EQ(resumed.sessionKey(), session->sessionKey());

    // A session of another application key does not take it.
    SocialNetworkSession foreign(u"0123456789abcdef0123456789abcdef"_s, session->proxyUrl(),
                                 service.socialUrl(), &other);
    // The stored file still exists here and only the key differs from the session above, so the
    // key is what decides.
    EXPECT_FALSE(foreign.resume());

    resumed.logout();
    // Compared without waiting, so logout() has to report both steps before it returns. The exact
    // list also shows that the foreign session added no line.
    EXPECT_EQ(other.calls, (QStringList{loginCall(), u"will logout"_s, u"did logout"_s}));
    EXPECT_FALSE(resumed.isConnected());
    EXPECT_FALSE(QFile::exists(kept));
    SocialNetworkSession later(LocalService::kSocialApiKey, session->proxyUrl(),
                               service.socialUrl(), &other);
    // The right key alone is not enough: logging out removed the stored file, so there is nothing
    // left to resume.
    EXPECT_FALSE(later.resume());
}

TEST_F(SocialNetworkSdkTest, AProxyOrEndpointThatIsNotHttpsIsNeverUsed)
{
    const QString plain = service.baseUrl();
    ASSERT_TRUE(plain.startsWith(u"https://"_s));
    const QString http = u"http://"_s + plain.mid(8);
    // Three ways to be refused: the plain scheme, a different scheme, and the right scheme with an
    // empty host.
    for (const QString &proxy :
         {http + u"/RestWeb/facebookproxy.aspx"_s, u"ftp://x/y"_s, u"https:///nohost"_s}) {
        recorder.calls.clear();
        session = makeSession(proxy);
        session->beginSessionWithLoginToken(u"token"_s);
        // No wait here: the refusal must be reported before beginSessionWithLoginToken() returns.
        EXPECT_EQ(recorder.calls, QStringList{u"login failed"_s}) << proxy.toStdString();
        EXPECT_FALSE(session->isLoggingIn());
    }
    EXPECT_TRUE(service.lastProxyMobileNumber().isEmpty());
    EXPECT_TRUE(SocialNetworkSession::isAcceptableUrl(service.socialUrl()));
    EXPECT_FALSE(SocialNetworkSession::isAcceptableUrl(http + u"/social"_s));
}

TEST_F(SocialNetworkSdkTest, WrongCredentialsKeepTheDialogAndCancelTellsTheSession)
{
    session = makeSession();
    auto *dialog = new SocialNetworkLoginDialog(session.get());
    // The dialog may be deleted by the event loop once it is cancelled, so the last checks go
    // through this pointer, which turns null by itself.
    QPointer<SocialNetworkLoginDialog> alive(dialog);
    dialog->show(&Application::sharedInstance().window());
    // Blank fields are refused without a request.
    dialog->actionButton()->click();
    EXPECT_EQ(dialog->statusText(), u"Enter your email and password"_s);
    EXPECT_FALSE(dialog->isSending());

    input::type(dialog->emailField(), LocalService::kSocialEmail);
    input::type(dialog->passwordField(), u"nope"_s);
    dialog->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSending(); }));
    EXPECT_EQ(dialog->statusText(), u"Incorrect email or password"_s);
    EXPECT_TRUE(dialog->isVisible());
    // A refused password stays between the dialog and the person; the session's delegate hears
    // nothing until the dialog is cancelled.
    EXPECT_TRUE(recorder.calls.isEmpty());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"Social-login-dialog-refused"_s);

    dialog->cancelButton()->click();
    EXPECT_EQ(recorder.calls, QStringList{u"login cancelled"_s});
    // Closed at once (and deleted by the event loop).
    EXPECT_TRUE(!alive || !alive->isVisible());
    // The dialog must leave this list on closing, even if its deletion is still to come.
    EXPECT_TRUE(SocialNetworkDialog::openDialogs().isEmpty());
    EXPECT_FALSE(session->isConnected());
}

TEST_F(SocialNetworkSdkTest, TaggedRequestsAnswerNumbersRecordsFailuresAndCancels)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    recorder.calls.clear();
    // Sends one request marked with a tag and hands it back so the caller can cancel it. Each call
    // below is followed by a wait for one more line, which keeps the answers in a fixed order.
    const auto call = [&](const QString &tag, const QString &method, const QVariantMap &params) {
        auto *request = SocialNetworkRequest::requestWithSession(session.get(), &recorder);
        request->setUserInfo(tag);
        request->call(method, params);
        return request;
    };
    call(u"perm"_s, u"users.hasAppPermission"_s, {{u"ext_perm"_s, u"xmpp_login"_s}});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 1; }));
    call(u"name"_s, u"facebook.fql.query"_s,
         {{u"query"_s, u"select name,online_presence from user where uid == %1"_s.arg(
                           LocalService::kSocialUid)}});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 2; }));
    call(u"bad"_s, u"no.such.method"_s, {});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 3; }));
    // A method name shaped like a path gets a different error from one that is merely unknown.
    call(u"odd"_s, u"../login"_s, {});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 4; }));
    SocialNetworkRequest *slow = call(u"gone"_s, u"users.hasAppPermission"_s, {});
    // Cancelled before the test returns to the event loop, so no reply can be handled first.
    slow->cancel();
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 5; }));
    service.setSocialMethodFailure(u"Service temporarily unavailable"_s);
    call(u"down"_s, u"users.hasAppPermission"_s, {});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 6; }));
    EXPECT_EQ(
        recorder.calls,
        (QStringList{
            u"perm loaded {\"r\":0}"_s,
            u"name loaded {\"r\":[{\"name\":\"Alex Social\",\"online_presence\":\"active\"}]}"_s,
            u"bad failed Unknown method"_s, u"odd failed Unsupported request"_s,
            u"gone cancelled"_s, u"down failed Service temporarily unavailable"_s}));

    // Without a session nothing is sent.
    recorder.calls.clear();
    session->logout();
    // Drops the two logout lines; otherwise the wait for one line below would end at once.
    recorder.calls.clear();
    call(u"late"_s, u"users.hasAppPermission"_s, {});
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 1; }));
    EXPECT_EQ(recorder.calls, QStringList{u"late failed Not signed in"_s});
}

TEST_F(SocialNetworkSdkTest, ThePostDialogPublishesTheMessageAndAttachment)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    recorder.calls.clear();
    const QJsonObject attachment{
        {u"name"_s, u"Kolvo for phones and tablets"_s},
        {u"href"_s, u"https://www.kolvo.net"_s},
        {u"caption"_s, u"{*actor*} is using Kolvo!"_s},
        {u"media"_s, QJsonArray{QJsonObject{{u"type"_s, u"image"_s},
                                            {u"src"_s, u"https://www.kolvo.net/logo.png"_s},
                                            {u"href"_s, u"https://www.kolvo.net"_s}}}}};
    auto *post = new SocialNetworkPostDialog(session.get());
    post->setPrompt(u"Tell your friends about Kolvo"_s);
    post->setUserMessage(u"My number is +1 555 000 1111"_s);
    post->setAttachment(attachment);
    // The post dialog reports to a delegate of its own, while the login dialog's outcome is heard
    // through the session.
    post->setDelegate(&recorder);
    post->show(&Application::sharedInstance().window());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"Social-post-dialog"_s);
    // The person edits the message before publishing.
    post->messageField()->setFocus();
    // Puts the caret behind the preset message, so the typed text is added at its end.
    input::key(post->messageField(), Qt::Key_End, Qt::ControlModifier);
    // The characters < and & have a meaning in markup and in form data, so the check on the stored
    // message shows that they arrive unchanged.
    input::type(post->messageField(), u" <3 & more"_s);
    post->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recorder.calls == QStringList{u"dialog succeeded"_s}; }));
    const QList<LocalService::SocialPost> posts = service.socialPosts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].message, u"My number is +1 555 000 1111 <3 & more"_s);
    // Compared as parsed objects, so spacing in the sent text makes no difference.
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].attachment.toUtf8()).object(), attachment);

    // Skip posts nothing.
    recorder.calls.clear();
    auto *skipped = new SocialNetworkPostDialog(session.get());
    skipped->setDelegate(&recorder);
    skipped->show(&Application::sharedInstance().window());
    skipped->cancelButton()->click();
    EXPECT_EQ(recorder.calls, QStringList{u"dialog cancelled"_s});
    // Still the one post from before.
    EXPECT_EQ(service.socialPosts().size(), 1);
}

TEST(SocialNetworkRequestReply, ReadsNumbersRecordsAndErrors)
{
    // A whole number comes back as qint64. In an array only the records are kept, so the bare 7
    // between A and B is dropped. An error code gives the service's message, or a general text if
    // there is none. A string result, a body that is not JSON and an array at the top all count as
    // unreadable.
    const struct
    {
        QByteArray body;
        // Left as an invalid QVariant where an error is expected, just as the error is left empty
        // where a result is.
        QVariant result;
        QString error;
    } cases[] = {
        {R"({"result":1})", QVariant(qint64(1)), {}},
        {R"({"result":[{"name":"A"},7,{"name":"B"}]})",
         QVariantList{QVariantMap{{u"name"_s, u"A"_s}}, QVariantMap{{u"name"_s, u"B"_s}}},
         {}},
        {R"({"error_code":102,"error_msg":"Session expired"})", {}, u"Session expired"_s},
        {R"({"error_code":1})", {}, u"The social network refused the request"_s},
        {R"({"result":"yes"})", {}, u"The social network's answer could not be read"_s},
        {"<html>", {}, u"The social network's answer could not be read"_s},
        {"[1]", {}, u"The social network's answer could not be read"_s},
    };
    for (const auto &entry : cases) {
        QString error;
        const QVariant result = SocialNetworkRequest::resultOfReply(entry.body, &error);
        EXPECT_EQ(result, entry.result) << entry.body.constData();
        EXPECT_EQ(error, entry.error) << entry.body.constData();
    }
}
