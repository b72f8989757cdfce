/*
 * Takes an e-mail address typed twice and stores it once both entries agree and look like an
 * address. Return in the confirmation field and the save button both lead to saveEmail(), which
 * asks validateEmails() for a fault text and shows it, or else stores the address. With an account
 * the address is only pending and gets uploaded; without one it becomes the e-mail at once. The
 * fields are made in loadView(), so the appearance, validation and text field methods rely on that
 * having run.
 */
#include "ChangeEmailController.h"

#include "ProfileEditorFlow.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/tables/SectionedDataSource.h"

using namespace Qt::StringLiterals;

namespace {

void configureEmailField(const std::shared_ptr<TableTextFieldItem> &item)
{
    item->setKeyboardType(TextInputTraits::KeyboardType::EmailAddress);
    item->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
    item->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    item->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
}

} // namespace

ChangeEmailController::ChangeEmailController(QObject *parent) : ChangeProfileItemController(parent)
{
    setTitle(Localizer::localizedString(u"Email"_s));
}

void ChangeEmailController::loadView()
{
    ChangeProfileItemController::loadView();
    const bool wizard = Settings::sharedInstance().wizardMode();
    m_email = TableTextFieldItem::itemWithCaption(QString(), QString(),
                                                  Localizer::localizedString(u"Enter Email"_s));
    configureEmailField(m_email);
    m_email->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_confirmation = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(u"Confirm Email"_s));
    configureEmailField(m_confirmation);
    // The key matches what follows a save: another editor in the wizard, the end of editing
    // elsewhere.
    m_confirmation->setReturnKeyType(wizard ? TextInputTraits::ReturnKeyType::Next
                                            : TextInputTraits::ReturnKeyType::Done);
    m_email->setNextItem(m_confirmation);
    m_email->setDelegate(this);
    m_confirmation->setDelegate(this);
    setDataSource(SectionedDataSource::dataSourceWithItems({{m_email, m_confirmation}}, {}));
    // The wizard gets no button here, which leaves Return in the confirmation field as the way to
    // save.
    if (!wizard)
        makeSaveButton(Localizer::localizedString(u"Save Email"_s), [this] { saveEmail(); });
    m_activityLabel =
        new ActivityLabel(ActivityLabel::Style::WhiteBox,
                          Localizer::localizedString(u"Please Wait..."_s), tableView());
    m_activityLabel->hide();
    // Runs last, so that the views made above get their places too.
    layoutViews();
}

void ChangeEmailController::viewWillAppear(bool animated)
{
    ChangeProfileItemController::viewWillAppear(animated);
    // The confirmed address; a pending one shows only on the profile table.
    const QString stored = Settings::sharedInstance().email();
    // Both fields get the stored address, so saving it unchanged passes the match test. With
    // nothing stored, the fields are left as they are, and text already typed survives a return to
    // the screen.
    if (!stored.isEmpty()) {
        m_email->setText(stored);
        m_confirmation->setText(stored);
    }
}

void ChangeEmailController::viewDidAppear(bool animated)
{
    ChangeProfileItemController::viewDidAppear(animated);
    m_email->becomeFirstResponder();
}

void ChangeEmailController::layoutViews()
{
    ChangeProfileItemController::layoutViews();
    // Centres a strip 80 high: in a table 480 high it runs from 200 to 280. The label may not
    // exist yet if a layout comes before loadView() has finished.
    if (m_activityLabel)
        m_activityLabel->setGeometry(0, tableView()->height() / 2 - 40, tableView()->width(), 80);
}

QString ChangeEmailController::validateEmails()
{
    const QString email = m_email->text();
    const QString confirmation = m_confirmation->text();
    // The focus goes to the first field that needs filling: the confirmation when only that is
    // empty, otherwise the address field.
    if (email.isEmpty() || confirmation.isEmpty()) {
        if (!email.isEmpty())
            m_confirmation->becomeFirstResponder();
        else
            m_email->becomeFirstResponder();
        return Localizer::localizedString(u"Both email fields are required"_s);
    }
    // The comparison is exact, so a difference in case or a trailing space counts as a mismatch.
    // Once it passes, checking the form of one of the two is enough.
    if (email != confirmation) {
        m_confirmation->becomeFirstResponder();
        return Localizer::localizedString(u"Email addresses must match"_s);
    }
    if (!KolvoAdditions::isEmailAddress(email)) {
        m_email->becomeFirstResponder();
        return Localizer::localizedString(u"Invalid email address"_s);
    }
    // An empty text means there is no fault; saveEmail() relies on this, so every failure above
    // has to return some words.
    return {};
}

void ChangeEmailController::saveEmail()
{
    const QString fault = validateEmails();
    if (!fault.isEmpty()) {
        ProfileEditorFlow::showOops(fault);
        return;
    }
    const QString email = m_email->text();
    ProfileEditorFlow::recordUpdate(u"Email"_s);
    Settings &settings = Settings::sharedInstance();
    // The pending address is set before the upload starts, as the upload call is not given it.
    // viewWillAppear() reads only the confirmed e-mail, so until the change is confirmed this
    // screen keeps offering the old address.
    if (ProfileEditorFlow::accountExists()) {
        // The upload sends it; the reply's echo makes it the e-mail.
        settings.setPendingEmail(email);
        ProfileEditorFlow::uploadIfAccountExists();
    } else {
        settings.setEmail(email);
    }
    ProfileEditorFlow::continueAfterSave(this, ProfileEditorFlow::kDateOfBirthURL);
}

bool ChangeEmailController::textFieldShouldReturn(TextField *field)
{
    // saveEmail() has dealt with the key completely, whether it saved or showed a fault and moved
    // the focus, so false is returned. Return in the address field is left to the next item set in
    // loadView().
    if (field == m_confirmation->textField()) {
        saveEmail();
        return false;
    }
    return true;
}

void ChangeEmailController::textFieldDidBeginEditing(TextField *field)
{
    // The rows below the field come into sight above the keyboard.
    const int row = field == m_confirmation->textField() ? 1 : 0;
    tableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(row, 0),
                                        TableView::ScrollPosition::Top, true);
}
