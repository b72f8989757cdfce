/*
 * Edits the first and last name in two text fields and stores both together once they pass
 * validation. The fields are filled from Settings at load, and nothing is written back until
 * saveName, which both the save button and Return in the second field reach. Wizard mode, read at
 * load, decides whether the screen gets an explanatory footer or a save button. A successful save
 * goes on to ProfileEditorFlow for the report, the upload and the next screen.
 */
#include "ChangeNameController.h"

#include "ProfileEditorFlow.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/tables/SectionedDataSource.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The room a phone's keyboard takes below the footer text, so that the text stays above it.
constexpr int kNameFooterKeyboardHeight = 216;

// Holds what the two fields share; the return key is set by the caller because it differs between
// them. Autocorrection is off so that an unusual name is not replaced by a dictionary word.
void configureNameField(const std::shared_ptr<TableTextFieldItem> &item)
{
    item->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    item->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
}

} // namespace

ChangeNameController::ChangeNameController(QObject *parent) : ChangeProfileItemController(parent)
{
    setTitle(Localizer::localizedString(u"Name"_s));
}

void ChangeNameController::loadView()
{
    ChangeProfileItemController::loadView();
    Settings &settings = Settings::sharedInstance();
    const bool wizard = settings.wizardMode();

    m_firstName = TableTextFieldItem::itemWithCaption(
        QString(), settings.firstName(), Localizer::localizedString(u"Enter First Name"_s));
    configureNameField(m_firstName);
    m_firstName->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_lastName = TableTextFieldItem::itemWithCaption(
        QString(), settings.lastName(), Localizer::localizedString(u"Enter Last Name"_s));
    configureNameField(m_lastName);
    m_lastName->setReturnKeyType(wizard ? TextInputTraits::ReturnKeyType::Next
                                        : TextInputTraits::ReturnKeyType::Done);
    // Gives Return in the first field its target: textFieldShouldReturn answers true there and
    // leaves the move to the field itself.
    m_firstName->setNextItem(m_lastName);
    m_firstName->setDelegate(this);
    m_lastName->setDelegate(this);
    setDataSource(SectionedDataSource::dataSourceWithItems({{m_firstName, m_lastName}}, {}));

    if (wizard) {
        m_footer =
            new QLabel(Localizer::localizedFormat(u"safe_with_us_msg"_s, {settings.clientName()}));
        m_footer->setObjectName(u"nameFooter"_s);
        m_footer->setWordWrap(true);
        m_footer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Mouse events pass through the label to what lies beneath it.
        m_footer->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont bold = m_footer->font();
        bold.setPixelSize(14);
        bold.setBold(true);
        m_footer->setFont(bold);
        m_footer->setStyleSheet(u"color: black; background: transparent;"_s);
        tableView()->setTableFooterView(m_footer);
    } else {
        makeSaveButton(Localizer::localizedString(u"Save Name"_s), [this] { saveName(); });
    }
    // The name is stored here, so nothing waits on the service; the label stays hidden.
    m_activityLabel =
        new ActivityLabel(ActivityLabel::Style::WhiteBox,
                          Localizer::localizedString(u"Please Wait..."_s), tableView());
    m_activityLabel->hide();
    // Comes last because the footer and the activity label are sized in layoutViews, which skips
    // whichever of them does not exist yet.
    layoutViews();
}

void ChangeNameController::viewDidAppear(bool animated)
{
    ChangeProfileItemController::viewDidAppear(animated);
    if (m_firstName)
        m_firstName->becomeFirstResponder();
}

void ChangeNameController::layoutViews()
{
    ChangeProfileItemController::layoutViews();
    TableView *table = tableView();
    if (m_footer) {
        const int width = table->width();
        m_footer->setFixedWidth(width);
        // The wrapped text's height depends on the width, so it is worked out anew at each layout.
        // Text 40 pixels high gives a label of 40 + 216 = 256; as the text is aligned to the top,
        // the extra room lies below it.
        m_footer->setFixedHeight(m_footer->heightForWidth(width) + kNameFooterKeyboardHeight);
    }
    if (m_activityLabel)
        m_activityLabel->setGeometry(0, table->height() / 2 - 40, table->width(), 80);
}

// Emptiness is tested first, so a missing last name is reported before a first name made of
// blanks. Before the view is loaded both names count as empty.
QString ChangeNameController::validatenames() const
{
    const QString first = m_firstName ? m_firstName->text() : QString();
    const QString last = m_lastName ? m_lastName->text() : QString();
    if (first.isEmpty() || last.isEmpty())
        return Localizer::localizedString(u"Both name fields are required"_s);
    if (first.trimmed().isEmpty())
        return Localizer::localizedString(u"Name cannot be blank"_s);
    return {};
}

void ChangeNameController::saveName()
{
    const QString fault = validatenames();
    // "Ann" with no last name sends the keyboard to the last name. If the first name is empty or
    // only blanks, it goes to the first name, even when the last name is missing too.
    if (!fault.isEmpty()) {
        // The keyboard goes to the field to correct.
        if (m_lastName->text().isEmpty() && !m_firstName->text().trimmed().isEmpty())
            m_lastName->becomeFirstResponder();
        else
            m_firstName->becomeFirstResponder();
        ProfileEditorFlow::showOops(fault);
        return;
    }
    Settings &settings = Settings::sharedInstance();
    // The names are stored as typed, with any surrounding blanks, and before the upload is asked
    // for.
    settings.setFirstName(m_firstName->text());
    settings.setLastName(m_lastName->text());
    ProfileEditorFlow::recordUpdate(u"Name"_s);
    ProfileEditorFlow::uploadIfAccountExists();
    ProfileEditorFlow::continueAfterSave(this, ProfileEditorFlow::kEmailURL);
}

bool ChangeNameController::textFieldShouldReturn(TextField *field)
{
    // False keeps the field from handling Return itself, since saveName has already moved the
    // keyboard or left the screen's next step to ProfileEditorFlow.
    if (m_lastName && field == m_lastName->textField()) {
        saveName();
        return false;
    }
    return true;
}
