#include "platform/services/ConversionReporter.h"
#include "OutsideTestSupport.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outside_test::Endpoint;
using outside_test::LogCapture;
using Result = EndpointOutcome::Result;

namespace {

const QString kInstallationId = u"7d1f3c2a-0b9e-4c61-8f0a-2e6b5d4c3a19"_s;
const QString kPath = u"/conversions"_s;

// The extra values the launch sends.
QVariantMap launchValues()
{
    return {{u"amount"_s, u"0.99"_s},
            {u"currency"_s, u"USD"_s},
            {u"units"_s, u"1"_s},
            {u"bounce"_s, u"false"_s}};
}

class ConversionReporterTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        ConversionReporter::resetForTesting();
        ASSERT_TRUE(service.start());
    }

    void TearDown() override
    {
        ConversionReporter::resetForTesting();
        service.stop();
        TempEnvironment::TearDown();
    }

    ConversionReporter &reporter() { return ConversionReporter::sharedInstance(); }

    // Waits for the last report to finish and answers it.
    ConversionReporter::Report finishedReport()
    {
        EXPECT_TRUE(waitUntil([this] {
            const auto report = reporter().lastReport();
            return report && report->outcome.isFinished();
        }));
        return reporter().lastReport().value_or(ConversionReporter::Report{});
    }

    FakeService service;
};

struct OutcomeCase
{
    const char *name;
    Endpoint endpoint;
    Result result;
    int httpStatus;
};

class ConversionReporterOutcomeTest : public ConversionReporterTest,
                                      public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(ConversionReporterOutcomeTest, LaunchReportReachesTheEndpointOnceAndKeepsItsOutcome)
{
    const OutcomeCase &c = GetParam();
    const QString url = service.urlForPath(kPath);
    service.setReply(kPath, outside_test::replyFor(c.endpoint));
    if (c.endpoint == Endpoint::NotListening)
        service.stop();
    reporter().configure(url, kInstallationId);
    reporter().setTimeoutInterval(400ms);

    reporter().reportLaunch(launchValues());
    ASSERT_EQ(reporter().lastReport()->outcome.result, Result::Pending);
    const auto report = finishedReport();

    EXPECT_EQ(report.outcome.result, c.result)
        << endpointResultName(report.outcome.result).toStdString();
    EXPECT_EQ(report.outcome.httpStatus, c.httpStatus);
    EXPECT_EQ(report.fields.value(u"currency"_s).toString(), u"USD"_s);
    EXPECT_FALSE(report.fields.contains(u"installation_id"_s));
    if (c.endpoint == Endpoint::NotListening) {
        EXPECT_EQ(service.requestCount(), 0);
        return;
    }
    const auto requests = service.requestsForPath(kPath);
    ASSERT_EQ(requests.size(), 1);
    const auto &fields = requests.first().fields;
    EXPECT_EQ(requests.first().method, u"POST"_s);
    EXPECT_EQ(fields.value(u"event"_s), u"launch"_s);
    EXPECT_EQ(fields.value(u"installation_id"_s), kInstallationId);
    EXPECT_EQ(fields.value(u"amount"_s), u"0.99"_s);
    EXPECT_EQ(fields.value(u"units"_s), u"1"_s);
    EXPECT_EQ(fields.value(u"bounce"_s), u"false"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConversionReporterOutcomeTest,
    ::testing::Values(OutcomeCase{"Accepted", Endpoint::Accepts, Result::Succeeded, 200},
                      OutcomeCase{"ServerError", Endpoint::Fails, Result::Failed, 500},
                      OutcomeCase{"NoAnswer", Endpoint::Stalls, Result::TimedOut, 0},
                      OutcomeCase{"NothingListening", Endpoint::NotListening, Result::Unreachable,
                                  0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConversionReporterTest, RefusesEndpointsAndConfigurationsThatMayNotBeUsed)
{
    const QString port = QString::number(service.port());
    struct Case
    {
        QString endpoint;
        QString installationId;
    };
    const QList<Case> cases = {
        {u"http://example.com/conversions"_s, kInstallationId},
        {u"http://localhost:%1/conversions"_s.arg(port), kInstallationId},
        {u"http://10.0.0.1:%1/conversions"_s.arg(port), kInstallationId},
        {u"ftp://127.0.0.1:%1/conversions"_s.arg(port), kInstallationId},
        {u"https://user:secret@example.com/conversions"_s, kInstallationId},
        {u"not a url"_s, kInstallationId},
        {QString(), kInstallationId},
        {service.urlForPath(kPath), QString()},
        {service.urlForPath(kPath), u"   "_s},
    };
    service.setReply(kPath, outside_test::replyFor(Endpoint::Accepts));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString() + " id=" + c.installationId.toStdString());
        reporter().configure(c.endpoint, c.installationId);
        reporter().reportLaunch(launchValues());
        const auto report = reporter().lastReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->outcome.result, Result::Refused);
    }
    EXPECT_EQ(service.requestCount(), 0);
}

TEST(ConversionReporterUrlTest, AcceptsHttpsAnywhereAndPlainHttpOnlyToLoopback)
{
    const QList<std::pair<QString, bool>> cases = {
        {u"https://conversions.example.net/launch"_s, true},
        {u"HTTPS://conversions.example.net"_s, true},
        {u"http://127.0.0.1:8080/launch"_s, true},
        {u"http://127.0.0.2/launch"_s, false},
        {u"http://[::1]/launch"_s, false},
        {u"http://example.net/launch"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"https:///no-host"_s, false},
        {u"https://name:pw@example.net/"_s, false},
    };
    for (const auto &[url, accepted] : cases)
        EXPECT_EQ(isAcceptableEndpointUrl(QUrl(url)), accepted) << url.toStdString();
}

TEST_F(ConversionReporterTest, ExtraValuesCannotReplaceTheReportsOwnFields)
{
    service.setReply(kPath, outside_test::replyFor(Endpoint::Accepts));
    reporter().configure(service.urlForPath(kPath), kInstallationId);
    QVariantMap values = launchValues();
    values.insert(u"installation_id"_s, u"device-serial-0001"_s);
    values.insert(u"event"_s, u"purchase"_s);
    values.insert(u"click_id"_s, u"forged"_s);

    reporter().reportLaunch(values);
    EXPECT_EQ(finishedReport().outcome.result, Result::Succeeded);

    const auto requests = service.requestsForPath(kPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().fields.values(u"installation_id"_s), QStringList{kInstallationId});
    EXPECT_EQ(requests.first().fields.values(u"event"_s), QStringList{u"launch"_s});
    EXPECT_FALSE(requests.first().fields.contains(u"click_id"_s));
}

TEST_F(ConversionReporterTest, OwnLaunchLinkAttributesTheNextReportOnce)
{
    service.setReply(kPath, outside_test::replyFor(Endpoint::Accepts));
    reporter().configure(service.urlForPath(kPath), kInstallationId);

    EXPECT_TRUE(reporter().handleLaunchUrl(QUrl(u"kolvo://store?conversion_click_id=c-42.x"_s)));
    reporter().reportLaunch(launchValues());
    EXPECT_EQ(finishedReport().fields.value(u"click_id"_s).toString(), u"c-42.x"_s);

    // Reported once: the next launch is not attributed to the same click.
    reporter().reportLaunch(launchValues());
    EXPECT_FALSE(finishedReport().fields.contains(u"click_id"_s));

    const auto requests = service.requestsForPath(kPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].fields.value(u"click_id"_s), u"c-42.x"_s);
    EXPECT_FALSE(requests[1].fields.contains(u"click_id"_s));
}

TEST_F(ConversionReporterTest, FailedReportKeepsTheClickForTheNextLaunch)
{
    service.addReply(kPath, outside_test::replyFor(Endpoint::Fails));
    service.addReply(kPath, outside_test::replyFor(Endpoint::Accepts));
    reporter().configure(service.urlForPath(kPath), kInstallationId);
    reporter().handleLaunchUrl(QUrl(u"kolvo://settings?conversion_click_id=abc"_s));

    reporter().reportLaunch(launchValues());
    EXPECT_EQ(finishedReport().outcome.result, Result::Failed);
    EXPECT_EQ(reporter().pendingClickId(), u"abc"_s);
    reporter().reportLaunch(launchValues());
    EXPECT_EQ(finishedReport().outcome.result, Result::Succeeded);
    EXPECT_TRUE(reporter().pendingClickId().isEmpty());
    const auto requests = service.requestsForPath(kPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].fields.value(u"click_id"_s), u"abc"_s);
}

TEST_F(ConversionReporterTest, KeepsEveryLaunchLinkAndTellsWhichAreItsOwn)
{
    const QList<std::pair<QString, bool>> cases = {
        {u"kolvo://settings"_s, false},
        {u"kolvo://store?conversion_click_id=k9_Z"_s, true},
        {u"kolvo://store?conversion_click_id="_s, false},
        {u"kolvo://store?conversion_click_id=%3Cscript%3E"_s, false},
        {u"kolvo://store?conversion_click_id="_s + QString(129, u'a'), false},
        {u"kolvo://store?other=1"_s, false},
    };
    QList<QUrl> expected;
    for (const auto &[text, own] : cases) {
        EXPECT_EQ(reporter().handleLaunchUrl(QUrl(text)), own) << text.toStdString();
        expected << QUrl(text);
    }
    EXPECT_EQ(reporter().handledLaunchUrls(), expected);
    EXPECT_EQ(reporter().pendingClickId(), u"k9_Z"_s);
    EXPECT_FALSE(reporter().handleLaunchUrl(QUrl()));
    EXPECT_EQ(reporter().handledLaunchUrls().size(), expected.size());

    for (int i = 0; i < ConversionReporter::kMaximumKeptLinks + 5; ++i)
        reporter().handleLaunchUrl(QUrl(u"kolvo://settings/%1"_s.arg(i)));
    const auto kept = reporter().handledLaunchUrls();
    ASSERT_EQ(kept.size(), ConversionReporter::kMaximumKeptLinks);
    EXPECT_EQ(kept.last(),
              QUrl(u"kolvo://settings/%1"_s.arg(ConversionReporter::kMaximumKeptLinks + 4)));
}

TEST_F(ConversionReporterTest, LogsOutcomesOnlyWithLoggingOnAndNeverTheInstallationId)
{
    service.setReply(kPath, outside_test::replyFor(Endpoint::Accepts));
    reporter().configure(service.urlForPath(kPath), kInstallationId);
    for (const bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        LogCapture capture;
        reporter().setLoggingEnabled(logging);
        reporter().reportLaunch(launchValues());
        EXPECT_EQ(finishedReport().outcome.result, Result::Succeeded);
        const QString log = capture.lines().join(u'\n');
        EXPECT_EQ(log.contains(u"launch report succeeded"_s), logging) << log.toStdString();
        EXPECT_FALSE(log.contains(kInstallationId));
    }
}

TEST_F(ConversionReporterTest, InstallationIdentifiersAreFreshLowerCaseGuids)
{
    const QString first = ConversionReporter::newInstallationIdentifier();
    const QString second = ConversionReporter::newInstallationIdentifier();
    EXPECT_NE(first, second);
    for (const QString &id : {first, second}) {
        EXPECT_EQ(id.size(), 36);
        EXPECT_EQ(id, id.toLower());
        EXPECT_FALSE(id.contains(u'{'));
    }
}

TEST_F(ConversionReporterTest, ResetAbandonsAReportInFlightWithoutCallingBack)
{
    service.setReply(kPath, outside_test::replyFor(Endpoint::Stalls));
    reporter().configure(service.urlForPath(kPath), kInstallationId);
    reporter().reportLaunch(launchValues());
    ASSERT_TRUE(waitUntil([this] { return service.requestCount() == 1; }));

    ConversionReporter::resetForTesting();
    service.stop();
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(reporter().lastReport());
}

} // namespace
