#pragma once

#include <QString>

#include <functional>

class BarButtonItem;
class QWidget;
class ViewController;

// What every profile editor does around its own value: the back button and where it leads, the
// usage event of a save, the settings upload once the account has a number, and the step after
// a save (the next editor of the sign-up wizard, or back to the screen that opened the editor).
// Main thread only.
class ProfileEditorFlow
{
public:
    // The wizard's steps, in order.
    static const QString kNameURL;
    static const QString kEmailURL;
    static const QString kDateOfBirthURL;
    static const QString kGenderURL;
    static const QString kZipcodeURL;
    static const QString kNumberFromCountryURL;

    // The account exists once it has a number.
    static bool accountExists();
    // The bordered left bar button: "Profile Info" with an account, else "Sign Up"; pressing it
    // runs handleBack on the screen.
    static BarButtonItem *makeBackButton(ViewController *screen);
    // The same button running `action` instead (while the screen lives).
    static BarButtonItem *makeBackButton(ViewController *screen, std::function<void()> action);
    // With an account, back one screen; without, back to the first screen of the stack (the
    // sign-up table) and the wizard ends.
    static void handleBack(ViewController *screen);

    // The usage event of a saved value: "Profile Update" with an account, else "Registration",
    // with "Updated" = `value`.
    static void recordUpdate(const QString &value);
    // Queues a settings upload when the account exists.
    static void uploadIfAccountExists();
    // After a save: in wizard mode opens `nextURL`, otherwise back one screen.
    static void continueAfterSave(ViewController *screen, const QString &nextURL);
    // The wizard's last step: wizard mode off and back to the first screen of the stack.
    static void endWizard(ViewController *screen);
    // After the save of the wizard's last step: in wizard mode the wizard ends, otherwise back
    // one screen.
    static void finishLastStep(ViewController *screen);

    // The validation alert: "oops", the (localized) message, "OK".
    static void showOops(const QString &message);

    // Puts a button at its fitted size: on the phone its right edge 10 points from the right of
    // `container` at `phoneY`; on the tablet centred at `tabletY`.
    static void placeButton(QWidget *button, const QWidget *container, int phoneY, int tabletY);
};
