/*
 * Settles where a profile editor leads and what a save reports and uploads, from two separate
 * settings. Whether the phone number is empty picks the back button's title and target, the event
 * name and the upload, while wizard mode picks the step after a save. Nothing is cached here: both
 * are read from Settings at each call, so a change between two calls sends the second one down the
 * other path.
 */
#include "ProfileEditorFlow.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/styles/StyledButton.h"

#include <QPointer>

using namespace Qt::StringLiterals;

const QString ProfileEditorFlow::kNameURL = u"tt://changeName"_s;
const QString ProfileEditorFlow::kEmailURL = u"tt://changeEmail"_s;
const QString ProfileEditorFlow::kDateOfBirthURL = u"tt://changeDateOfBirth"_s;
const QString ProfileEditorFlow::kGenderURL = u"tt://changeGender"_s;
const QString ProfileEditorFlow::kZipcodeURL = u"tt://changeZipcode"_s;
const QString ProfileEditorFlow::kNumberFromCountryURL = u"tt://changeNumberFromCountry"_s;

bool ProfileEditorFlow::accountExists()
{
    return !Settings::sharedInstance().teravoxPhoneNumber().isEmpty();
}

BarButtonItem *ProfileEditorFlow::makeBackButton(ViewController *screen)
{
    QPointer<ViewController> target(screen);
    return makeBackButton(screen, [target] {
        if (target)
            handleBack(target);
    });
}

BarButtonItem *ProfileEditorFlow::makeBackButton(ViewController *screen,
                                                 std::function<void()> action)
{
    // The title is chosen once, when the button is made. A button made before the number is stored
    // keeps "Sign Up", although handleBack tests the account again at the press.
    const QString title = accountExists() ? Localizer::localizedString(u"Profile Info"_s)
                                          : Localizer::localizedString(u"Sign Up"_s);
    auto *button = new BarButtonItem(title, BarButtonItem::Style::Bordered, screen);
    // The screen is the connection's context, so Qt drops the connection when the screen is
    // destroyed and an `action` that captured the screen can't run after it.
    QObject::connect(button, &BarButtonItem::triggered, screen, std::move(action));
    return button;
}

void ProfileEditorFlow::handleBack(ViewController *screen)
{
    NavigationController *stack = screen->navigationController();
    if (accountExists()) {
        if (stack)
            stack->popViewControllerAnimated(true);
        return;
    }
    // Reached on the missing number alone, whatever wizard mode says.
    endWizard(screen);
}

void ProfileEditorFlow::recordUpdate(const QString &value)
{
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
        accountExists() ? u"Profile Update"_s : u"Registration"_s, u"Updated"_s, value);
}

void ProfileEditorFlow::uploadIfAccountExists()
{
    if (accountExists())
        SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

void ProfileEditorFlow::continueAfterSave(ViewController *screen, const QString &nextURL)
{
    if (Settings::sharedInstance().wizardMode()) {
        Navigator::sharedInstance().openURL(nextURL);
        return;
    }
    if (NavigationController *stack = screen->navigationController())
        stack->popViewControllerAnimated(true);
}

void ProfileEditorFlow::endWizard(ViewController *screen)
{
    // Cleared before the pop, so a screen that reads the mode while it comes back finds it off. It
    // is also cleared when the screen has no navigation controller.
    Settings::sharedInstance().setWizardMode(false);
    if (NavigationController *stack = screen->navigationController())
        stack->popToRootViewControllerAnimated(true);
}

void ProfileEditorFlow::finishLastStep(ViewController *screen)
{
    if (Settings::sharedInstance().wizardMode()) {
        endWizard(screen);
        return;
    }
    if (NavigationController *stack = screen->navigationController())
        stack->popViewControllerAnimated(true);
}

void ProfileEditorFlow::showOops(const QString &message)
{
    auto *alert = new AlertView(Localizer::localizedString(u"oops"_s), message, nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
}

void ProfileEditorFlow::placeButton(QWidget *button, const QWidget *container, int phoneY,
                                    int tabletY)
{
    if (!button || !container)
        return;
    // The size hint serves plain widgets; a StyledButton is measured by its own fitting instead.
    QSize size = button->sizeHint();
    if (auto *styled = qobject_cast<StyledButton *>(button))
        size = styled->sizeThatFits();
    if (Device::current().isPad()) {
        button->setGeometry((container->width() - size.width()) / 2, tabletY, size.width(),
                            size.height());
    } else {
        // A button 90 wide in a container of 320 gets x = 320 - 90 - 10 = 220 and so ends at 310.
        button->setGeometry(container->width() - size.width() - 10, phoneY, size.width(),
                            size.height());
    }
}
