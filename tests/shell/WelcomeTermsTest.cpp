/*
 * Checks how the terms screen is closed and how it is laid out on phone and pad. The screen asks
 * its delegate whether it may close, and the delegate allows that only after the OK button was
 * tapped. A manual scheduler stands in for the shared one, so the test itself decides when the
 * delayed closing happens.
 */
#include "ScreenFixture.h"

#include "Classes/shell/screens/KolvoControllerDelegate.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"

namespace {

// Lets a terms screen close only once it was agreed to, as the application delegate does.
class AgreementDelegate : public QObject, public KolvoControllerDelegate
{
public:
    bool shouldDismissKolvoController(KolvoController *controller) override
    {
        // The cast is unchecked, so this delegate may be set only on terms screens.
        return static_cast<TermsAndConditionsController *>(controller)->accepted();
    }
    void dismissKolvoController(KolvoController *) override { ++dismissed; }
    int dismissed = 0;
};

} // namespace

class WelcomeTermsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(scheduler);
    }
    void TearDown() override
    {
        // The scheduler and the device facts are global and must be put back, or the next test
        // would run with a stopped clock or as a pad.
        Scheduler::resetShared();
        Device::current().setFacts(Device::phoneFacts());
        ScreenFixture::TearDown();
    }
    std::shared_ptr<ManualScheduler> scheduler;
};

TEST_F(WelcomeTermsTest, ClosesOnlyAfterAgreeingAndOnTheNextTurn)
{
    AgreementDelegate delegate;
    TermsAndConditionsController terms;
    terms.setDelegate(&delegate);
    terms.view();
    // Cleared first, so that the value read after the tap can only come from the tap.
    Settings::sharedInstance().setTAndCAccepted(false);
    terms.dismiss();
    EXPECT_EQ(delegate.dismissed, 0);

    terms.okButton()->click();
    EXPECT_TRUE(terms.accepted());
    EXPECT_TRUE(Settings::sharedInstance().tAndCAccepted());
    EXPECT_EQ(delegate.dismissed, 0);
    // Moving the clock by nothing runs the work that is already due, which is where the closing
    // was put off to.
    scheduler->advance(0);
    EXPECT_EQ(delegate.dismissed, 1);
}

TEST_F(WelcomeTermsTest, AgreementButtonKeepsItsWidthOnEveryDevice)
{
    for (bool pad : {false, true}) {
        Device::current().setFacts(pad ? Device::padFacts() : Device::phoneFacts());
        TermsAndConditionsController terms;
        terms.view();
        // With a box 460 high the button covers 410 to 450, and the web view below covers 10 to
        // 400, leaving 10 between them. The web view grows with the box, while the button stays
        // 280 wide.
        EXPECT_EQ(terms.okButton()->geometry(),
                  QRect(10, terms.containerRect().height() - 50, 280, 40));
        const QSize box = terms.containerRect().size();
        EXPECT_EQ(terms.webView()->geometry(), QRect(10, 10, box.width() - 20, box.height() - 70));
    }
}
