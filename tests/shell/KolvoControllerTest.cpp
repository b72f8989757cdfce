/*
 * Drives a KolvoController through layout, delegate calls, appearance, skin changes and rotation,
 * and checks what comes out. Delegate traffic is observed through a recording object that logs
 * each callback by name, so the order of calls can be compared as a list. The tests also act on
 * state shared by the whole process: the application delegate, the current device and the
 * settings' skin. That state has to be set before the step that depends on it, and the application
 * delegate is cleared after each test.
 */
#include "ScreenFixture.h"
#include "StyleDescription.h"

#include "Classes/shell/screens/KolvoController.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/StyledView.h"

#include <memory>

namespace {

// Being a QObject as well as a KolvoControllerDelegate lets it serve both as the application
// delegate and as a delegate set directly on a controller. It closes nothing itself, so a
// controller stays usable after a dismissal has been recorded.
class RecordingDelegate : public QObject, public KolvoControllerDelegate
{
public:
    void dismissKolvoController(KolvoController *controller) override
    {
        log.append(u"dismiss"_s);
        dismissed = controller;
    }
    bool shouldDismissKolvoController(KolvoController *controller) override
    {
        log.append(u"should"_s);
        asked = controller;
        return allows;
    }
    void kolvoControllerDidAppear(KolvoController *controller) override
    {
        log.append(u"appeared"_s);
        appeared = controller;
    }
    void kolvoControllerDidDisappear(KolvoController *) override { log.append(u"disappeared"_s); }

    // One log for all four callbacks, so a comparison checks their order and also that no extra
    // call was made.
    QStringList log;
    // The answer given to the next dismissal question; a test may change it between two calls.
    bool allows = true;
    KolvoController *asked = nullptr;
    KolvoController *dismissed = nullptr;
    KolvoController *appeared = nullptr;
};

// A delegate object of the application that does not take part in closing screens.
class PlainApplicationDelegate : public QObject
{
};

} // namespace

class KolvoControllerTest : public ScreenFixture
{
protected:
    void TearDown() override
    {
        // The application delegate is static and would otherwise carry over into the next test,
        // where a controller is expected to start with none.
        KolvoController::setApplicationDelegate(nullptr);
        ScreenFixture::TearDown();
    }
};

TEST_F(KolvoControllerTest, ContainerRectIsTheScreenLessStatusBarInsetByTen)
{
    struct Case
    {
        const char *what;
        Device::Facts facts;
        Device::Orientation orientation;
        QRect expected;
    };
    // For the upright phone, a 320 x 480 screen less a 20 high status bar leaves 320 x 460, and 10
    // off each side gives 300 x 440. On its side, 480 x 300 gives 460 x 280. The origin stays at
    // 10,10 because it is relative to the area below the bar.
    const QList<Case> cases = {
        {"phone", Device::phoneFacts(), Device::Orientation::Portrait, QRect(10, 10, 300, 440)},
        {"phone on its side", Device::phoneFacts(), Device::Orientation::LandscapeLeft,
         QRect(10, 10, 460, 280)},
        {"tablet", Device::padFacts(), Device::Orientation::Portrait, QRect(10, 10, 748, 984)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Device::current().setFacts(c.facts);
        Device::current().setOrientation(c.orientation);
        KolvoController controller;
        EXPECT_EQ(controller.containerRect(), c.expected);
    }
}

TEST_F(KolvoControllerTest, ViewHasClearBackgroundSkinPictureAndRoundedContainer)
{
    KolvoController controller;
    EXPECT_EQ(describeStyle(controller.containerStyle()),
              (QStringList{u"shape round 10.5"_s, u"fill 0,0,0,128"_s,
                           u"inner-shadow 0,0,0,128 6 1,1"_s, u"border 122,193,66,255 2"_s}));
    EXPECT_FALSE(controller.persists());

    QWidget *view = controller.view();
    EXPECT_FALSE(view->autoFillBackground());
    ASSERT_TRUE(controller.backgroundView());
    ASSERT_TRUE(controller.roundedContainer());
    EXPECT_EQ(controller.backgroundView()->parentWidget(), view);
    EXPECT_EQ(controller.roundedContainer()->parentWidget(), view);
    EXPECT_EQ(controller.roundedContainer()->geometry(), QRect(10, 10, 300, 440));
    EXPECT_EQ(controller.roundedContainer()->styleChain(), controller.containerStyle());
    // The container lies above the background picture.
    const QObjectList children = view->children();
    // Qt keeps child widgets in stacking order, bottom first, so a lower index means painted
    // underneath.
    EXPECT_LT(children.indexOf(controller.backgroundView()),
              children.indexOf(controller.roundedContainer()));
    // The default skin's picture.
    EXPECT_EQ(controller.backgroundView()->image().size(), QSize(7, 7));

    // Appearing frames the picture as a theme background of the 320 x 460 view.
    ASSERT_EQ(view->size(), QSize(320, 460));
    controller.beginAppearance(true, false);
    // The picture is a 480 square centred on the view: (320 - 480) / 2 = -80 across and (460 -
    // 480) / 2 = -10 down.
    EXPECT_EQ(controller.backgroundView()->geometry(), QRect(-80, -10, 480, 480));
    controller.endAppearance(true, false);

    // A rotation callback frames it for the new bounds.
    view->resize(480, 300);
    controller.willAnimateRotationToInterfaceOrientation(Device::Orientation::LandscapeLeft, 0);
    // The square keeps its size and is centred again: (480 - 480) / 2 = 0 and (300 - 480) / 2 =
    // -90.
    EXPECT_EQ(controller.backgroundView()->geometry(), QRect(0, -90, 480, 480));
}

TEST_F(KolvoControllerTest, DelegateIsTheApplicationDelegateOnlyWhenItTakesPart)
{
    // Held by pointer so that it can be destroyed halfway through, while a controller still refers
    // to it.
    auto closing = std::make_unique<RecordingDelegate>();
    PlainApplicationDelegate plain;

    KolvoController withoutApplicationDelegate;
    EXPECT_EQ(withoutApplicationDelegate.delegate(), nullptr);

    // Each change of the application delegate is followed by a new controller, and only that one
    // is checked; what earlier controllers see is left open.
    KolvoController::setApplicationDelegate(&plain);
    KolvoController withPlainDelegate;
    EXPECT_EQ(withPlainDelegate.delegate(), nullptr);
    withPlainDelegate.dismiss(); // nothing to ask: stays open, nothing happens

    KolvoController::setApplicationDelegate(closing.get());
    KolvoController withClosingDelegate;
    EXPECT_EQ(withClosingDelegate.delegate(), closing.get());

    // A delegate that goes away is no longer told anything.
    closing.reset();
    EXPECT_EQ(withClosingDelegate.delegate(), nullptr);
    withClosingDelegate.dismiss();
    EXPECT_EQ(KolvoController::applicationDelegate(), nullptr);
}

TEST_F(KolvoControllerTest, DismissClosesOnlyWhenTheDelegateAgrees)
{
    RecordingDelegate delegate;
    KolvoController::setApplicationDelegate(&delegate);
    KolvoController controller;

    delegate.allows = false;
    controller.dismiss();
    // A refusal ends the matter after the question: no dismiss call follows.
    EXPECT_EQ(delegate.log, QStringList{u"should"_s});
    EXPECT_EQ(delegate.asked, &controller);
    EXPECT_EQ(delegate.dismissed, nullptr);

    delegate.log.clear();
    delegate.allows = true;
    controller.dismiss();
    // The question comes first, and the closing itself is handed to the delegate.
    EXPECT_EQ(delegate.log, (QStringList{u"should"_s, u"dismiss"_s}));
    EXPECT_EQ(delegate.dismissed, &controller);
}

TEST_F(KolvoControllerTest, AppearanceIsReportedToTheDelegate)
{
    RecordingDelegate delegate;
    KolvoController controller;
    controller.setDelegate(&delegate);
    controller.view();
    controller.beginAppearance(true, false);
    // Nothing is reported until the transition ends, so a delegate hears of a screen only once it
    // is fully shown.
    EXPECT_TRUE(delegate.log.isEmpty());
    controller.endAppearance(true, false);
    EXPECT_EQ(delegate.log, QStringList{u"appeared"_s});
    EXPECT_EQ(delegate.appeared, &controller);
    // The first argument gives the direction: false makes this pair a disappearance.
    controller.beginAppearance(false, false);
    controller.endAppearance(false, false);
    EXPECT_EQ(delegate.log, (QStringList{u"appeared"_s, u"disappeared"_s}));
}

TEST_F(KolvoControllerTest, SkinChangeReplacesTheBackgroundOfEveryLoadedScreen)
{
    KolvoController first;
    KolvoController second;
    first.view();
    second.view();
    auto gone = std::make_unique<KolvoController>();
    gone->view();
    gone.reset(); // its observation ends with it

    Settings::sharedInstance().setSkin({{u"background"_s, u"other.png"_s}});
    // Only the first screen is waited for. The second is checked straight afterwards, so both have
    // to be refreshed by the same change.
    ASSERT_TRUE(waitUntil([&] { return first.backgroundView()->image().size() == QSize(5, 5); }));
    EXPECT_EQ(second.backgroundView()->image().size(), QSize(5, 5));

    // A skin that names no background leaves the picture empty; it does not fall back to the
    // default 7 x 7 one.
    Settings::sharedInstance().setSkin({{u"header_color"_s, u"White"_s}});
    ASSERT_TRUE(waitUntil([&] { return first.backgroundView()->image().isNull(); }));
    EXPECT_TRUE(second.backgroundView()->image().isNull());

    // A name leaving the bundle finds no picture.
    writePicture(tempPath(u"outside.png"_s), QSize(3, 3), Qt::green);
    // The file really exists, so an empty picture here comes from the name and not from a missing
    // file.
    Settings::sharedInstance().setSkin({{u"background"_s, u"../outside.png"_s}});
    QCoreApplication::processEvents();
    // The picture was already empty from the step before, so waiting for that would prove nothing.
    // Calling the handler directly makes sure the new name has been looked up.
    first.skinDidChange();
    EXPECT_TRUE(first.backgroundView()->image().isNull());
}

TEST_F(KolvoControllerTest, PersistsOnlyWhenAskedAndStaysInPortrait)
{
    KolvoController controller;
    QVariantMap state;
    EXPECT_FALSE(controller.persistView(state));
    controller.setPersists(true);
    EXPECT_TRUE(controller.persistView(state));

    using O = Device::Orientation;
    for (O orientation : {O::PortraitUpsideDown, O::LandscapeLeft, O::LandscapeRight})
        EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(orientation));
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(O::Portrait));
}
