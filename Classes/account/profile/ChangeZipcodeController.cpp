/*
 * Asks for a country and a postal code in two phases that share one text field, with
 * m_showCountryWheel telling which is current. In the wheel phase the field is concealed and its
 * letters steer the country wheel; Return stores the country and turns the same field into the
 * postal code entry. Return there, or the save button in either phase, runs saveZipcode, which
 * validates, stores both values, settles the dialing code and moves on. The wheel's rows are
 * indexes into m_countryArray, so titles, searches and the saved code all depend on its order.
 */
#include "ChangeZipcodeController.h"

#include "ProfileEditorFlow.h"

#include "Classes/account/NumberCountryCodes.h"
#include "Classes/account/signup/NumberCountryList.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SectionedDataSource.h"

using namespace Qt::StringLiterals;

namespace {

// Countries whose postal codes are numbers only (a hyphen or blank may split them).
const char *const kDigitCountries[] = {
    "AT", "AU", "BE", "BG", "BR", "CH", "CN", "CZ", "DE", "DK", "ES", "FI", "FR", "GR",
    "HR", "HU", "ID", "IL", "IN", "IT", "JP", "KR", "LU", "MX", "NO", "NZ", "PH", "PL",
    "PT", "RO", "RU", "SE", "SI", "SK", "TH", "TR", "TW", "UA", "US", "VN", "ZA",
};

// Blanks and hyphens count towards the length, so lengths from 3 to 14 pass.
constexpr int kMinimumZipcodeLength = 3;
// The first length refused.
constexpr int kRefusedZipcodeLength = 15;

} // namespace

// Stands in for an empty postal code. Five digits pass the length test and the character test for
// every country.
const QString ChangeZipcodeController::kDefaultZipcode = u"00000"_s;
const QString ChangeZipcodeController::kDefaultCountryCode = u"US"_s;

ChangeZipcodeController::ChangeZipcodeController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setTitle(Localizer::localizedString(u"Location"_s));
    setVariableHeightRows(true);
    m_countryArray = m_countries.sortedCountryArray();
    // A search that finds nothing gives a negative index; qMax turns it into row 0, so the
    // fallback row is never negative. With an empty list it is still 0, which is why users of the
    // list test for emptiness first.
    m_indexOfDefaultCountry = qMax(0, indexForCountryCode(kDefaultCountryCode));
}

bool ChangeZipcodeController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

// The cast fits the wheel's int rows. A negative result means no match, and layoutViews then falls
// back to the default country.
int ChangeZipcodeController::indexForCountryNameStartingWith(const QString &text) const
{
    return int(NumberCountryList::indexForNameStartingWith(m_countryArray, text));
}

int ChangeZipcodeController::indexForCountryCode(const QString &text) const
{
    return int(NumberCountryList::indexForCountryCode(m_countryArray, text));
}

bool ChangeZipcodeController::countryWantsDigits(const QString &countryCode)
{
    // Normalized so that " us " matches "US". An empty or unlisted code matches nothing, and
    // letters are then allowed.
    const QByteArray code = countryCode.trimmed().toUpper().toLatin1();
    for (const char *digits : kDigitCountries) {
        if (code == digits)
            return true;
    }
    return false;
}

// Gives the message for the first fault, or an empty string. Length is tested before content: "12"
// is too short whatever the country. "K1A 0B1" passes for "CA", which is not among the digit
// countries, but for "US" its "K" gives the numbers-only message.
QString ChangeZipcodeController::zipcodeFault(const QString &zipcode, const QString &countryCode)
{
    if (zipcode.size() < kMinimumZipcodeLength)
        return Localizer::localizedString(u"Zip/Postal code must be at least 3 characters"_s);
    if (zipcode.size() >= kRefusedZipcodeLength)
        return Localizer::localizedString(u"Zip/Postal code must be < 15 characters"_s);
    const bool digitsOnly = countryWantsDigits(countryCode);
    for (const QChar c : zipcode) {
        const bool separator = c == u' ' || c == u'-';
        // Plain ASCII ranges, so accented letters and digits of other scripts are refused for
        // every country.
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (separator || digit)
            continue;
        if (letter && !digitsOnly)
            continue;
        // The first refused character decides the message: for "US", "12A#5" is told to use
        // numbers, while "12#A5" gets the general message about allowed characters.
        return digitsOnly && letter
                   ? Localizer::localizedString(u"Zip/Postal code must be numbers"_s)
                   : Localizer::localizedString(
                         u"Zip/Postal code may hold only letters, numbers, blanks and hyphens"_s);
    }
    return {};
}

void ChangeZipcodeController::loadView()
{
    TableViewController::loadView();
    const bool wizard = Settings::sharedInstance().wizardMode();
    m_zipcode = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(u"Enter Zip/Postal Code"_s));
    m_zipcode->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    m_zipcode->setDelegate(this);
    setDataSource(SectionedDataSource::dataSourceWithItems(
        {{m_zipcode}}, {Localizer::localizedString(u"Zip/Postal Code"_s)}));

    m_pickerView = new PickerView(view());
    m_pickerView->setObjectName(u"countryWheel"_s);
    m_pickerView->setShowsSelectionIndicator(true);
    // Keyboard focus stays with the concealed field, whose text drives the search for a country.
    m_pickerView->setWheelsTakeFocus(false);
    m_pickerView->setDelegate(this);
    m_pickerView->setDataSource(this);
    m_pickerView->show();

    if (!wizard) {
        // Over the wheel as well, so that it can be pressed in either phase.
        m_saveButton = new StyledButton(view());
        m_saveButton->setObjectName(u"saveButton"_s);
        m_saveButton->setStylesWithSelector(u"embossedButton:"_s);
        m_saveButton->setTitleForState(Localizer::localizedString(u"Save Location"_s),
                                       ControlState::Normal);
        QObject::connect(m_saveButton, &StyledButton::clicked, this, [this] { saveZipcode(); });
        m_saveButton->show();
    }
    // Must follow the creation of the field and the wheel, both of which layoutViews uses without
    // a null test. The wheel also needs its data source by then, as a row is selected at once.
    layoutViews();
}

void ChangeZipcodeController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    navigationItem()->setLeftBarButtonItem(ProfileEditorFlow::makeBackButton(this));
}

void ChangeZipcodeController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    // In the wheel phase the hidden field takes the keys that steer the wheel.
    if (m_zipcode)
        m_zipcode->becomeFirstResponder();
}

void ChangeZipcodeController::handleBack()
{
    ProfileEditorFlow::handleBack(this);
}

void ChangeZipcodeController::layoutTable()
{
    TableViewController::layoutTable();
    placeViews();
}

void ChangeZipcodeController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                        double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    placeViews();
}

void ChangeZipcodeController::placeViews()
{
    // Layout and rotation also lead here, and before loadView has made the wheel there is nothing
    // to place.
    if (!m_pickerView)
        return;
    const bool landscape = Device::isLandscape(Device::current().orientation());
    // With the button 9 below the wheel, its top is at 162 + 9 = 171 in landscape and 216 + 9 =
    // 225 otherwise.
    const int wheelHeight = landscape ? 162 : 216;
    m_pickerView->setGeometry(0, 0, view()->width(), wheelHeight);
    // Under the wheel while it shows, so that it hides no country; then beside the field.
    if (m_showCountryWheel)
        ProfileEditorFlow::placeButton(m_saveButton, view(), wheelHeight + 9, wheelHeight + 9);
    else
        ProfileEditorFlow::placeButton(m_saveButton, view(), 110, 130);
    // The order matters: the wheel goes above the table, then the button above the wheel. In the
    // postal code phase the wheel is only transparent and keeps its area, and the button's top at
    // 110 or 130 lies inside it.
    m_pickerView->raise();
    if (m_saveButton)
        m_saveButton->raise();
}

// Sets the shared field and the wheel up for the current phase; called at load and again when
// Return ends the wheel phase. Unlike placeViews it resets the field's text, so running it on a
// mere resize would lose what the user has typed.
void ChangeZipcodeController::layoutViews()
{
    Settings &settings = Settings::sharedInstance();
    TextField *field = m_zipcode->textField();
    m_zipcode->setText(QString());
    if (m_showCountryWheel) {
        const QString stored = settings.country();
        int row = -1;
        if (!stored.isEmpty())
            row = stored.size() <= 2 ? indexForCountryCode(stored)
                                     : indexForCountryNameStartingWith(stored);
        if (row < 0)
            row = m_indexOfDefaultCountry;
        if (!m_countryArray.isEmpty())
            m_pickerView->selectRow(row, 0, true);
        m_pickerView->setAlpha(1.0);
        if (field) {
            field->setConcealed(true);
            // Keys that the concealed field has no use for are passed to the wheel itself, while
            // letters still go through the field.
            field->setUnusedKeysReceiver(m_pickerView->wheelForComponent(0));
        }
        m_zipcode->setKeyboardType(TextInputTraits::KeyboardType::Default);
        m_zipcode->setAutocapitalizationType(
            TextInputTraits::AutocapitalizationType::AllCharacters);
        m_zipcode->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
        if (field) {
            // Dropping the old connection first keeps a repeated call from making
            // textFieldDidChange run twice for one edit. The connection outlives the wheel phase;
            // textFieldDidChange checks the phase itself.
            QObject::disconnect(field, &TextField::editingChanged, this, nullptr);
            QObject::connect(field, &TextField::editingChanged, this,
                             [this] { textFieldDidChange(); });
        }
    } else {
        m_pickerView->setAlpha(0.0);
        if (field) {
            field->setConcealed(false);
            field->setUnusedKeysReceiver(nullptr);
        }
        m_zipcode->setKeyboardType(TextInputTraits::KeyboardType::NumbersAndPunctuation);
        m_zipcode->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
        m_zipcode->setReturnKeyType(settings.wizardMode() ? TextInputTraits::ReturnKeyType::Next
                                                          : TextInputTraits::ReturnKeyType::Done);
        // Replaces the search letters cleared above with the stored postal code, so they never
        // show up as part of it.
        m_zipcode->setText(settings.zipcode());
    }
    placeViews();
}

void ChangeZipcodeController::textFieldDidChange()
{
    if (!m_showCountryWheel || m_countryArray.isEmpty())
        return;
    // The search takes the whole text typed so far. A negative row leaves the wheel where it is,
    // and clearField empties the field so that the next letter starts a new search.
    const auto step =
        NumberCountryList::typeAhead(m_countryArray, m_zipcode->text(), m_indexOfDefaultCountry);
    if (step.row >= 0)
        m_pickerView->selectRow(int(step.row), 0, true);
    if (step.clearField)
        m_zipcode->setText(QString());
}

// Answers false in both phases, because Return is fully handled here: first it ends the wheel
// phase, then it saves.
bool ChangeZipcodeController::textFieldShouldReturn(TextField *field)
{
    Q_UNUSED(field)
    if (m_showCountryWheel) {
        Settings::sharedInstance().setCountry(selectedCountryCode());
        // The flag has to change before layoutViews, which picks its branch by it. The input views
        // are reloaded afterwards so that the keyboard takes up the new type and return key.
        m_showCountryWheel = false;
        layoutViews();
        m_zipcode->textField()->reloadInputViews();
        m_zipcode->becomeFirstResponder();
        return false;
    }
    saveZipcode();
    return false;
}

// Works in the postal code phase too, since the wheel is then transparent but keeps its row.
// Without a wheel or a valid row the code is empty.
QString ChangeZipcodeController::selectedCountryCode() const
{
    const int row = m_pickerView ? m_pickerView->selectedRowInComponent(0) : -1;
    if (row < 0 || row >= m_countryArray.size())
        return {};
    return m_countryArray.at(row).countryCode();
}

QString ChangeZipcodeController::zipcodeToSave() const
{
    // In the wheel phase the field only collects the letters that steer the wheel: the stored
    // zip code stands.
    return m_showCountryWheel ? Settings::sharedInstance().zipcode() : m_zipcode->text();
}

bool ChangeZipcodeController::validateZipcode()
{
    QString zipcode = zipcodeToSave();
    if (zipcode.isEmpty()) {
        zipcode = kDefaultZipcode;
        // Shows the default in the field, where zipcodeToSave finds it again. In the wheel phase
        // the field belongs to the country search and is left alone.
        if (!m_showCountryWheel)
            m_zipcode->setText(zipcode);
    }
    const QString fault = zipcodeFault(zipcode, selectedCountryCode());
    if (fault.isEmpty())
        return true;
    ProfileEditorFlow::showOops(fault);
    return false;
}

// Nothing is stored or reported unless there is a country list and the postal code passes.
void ChangeZipcodeController::saveZipcode()
{
    if (m_countryArray.isEmpty() || !validateZipcode())
        return;
    QString zipcode = zipcodeToSave();
    // Needed for the wheel phase: if no postal code is stored, validateZipcode has checked the
    // default only in its own local variable, and zipcodeToSave still answers an empty text.
    if (zipcode.isEmpty())
        zipcode = kDefaultZipcode;
    ProfileEditorFlow::recordUpdate(u"Location"_s);
    Settings &settings = Settings::sharedInstance();
    const QString country = selectedCountryCode();
    settings.setZipcode(zipcode);
    settings.setCountry(country);
    if (ProfileEditorFlow::accountExists()) {
        if (settings.appendLocalDialingCode()) {
            // The dialing code has to follow the new country. A lookup for "us" that finds nothing
            // is repeated as "US"; if that fails too, appending is switched off and an empty code
            // replaces the former country's.
            const QVariantMap codes = settings.dialingCodes();
            QString code = codes.value(country).toString();
            if (code.isEmpty())
                code = codes.value(country.toUpper()).toString();
            if (code.isEmpty())
                settings.setAppendLocalDialingCode(false);
            settings.setLocalDialingCode(code);
        }
        // Comes after the last change to the settings, the dialing code included.
        ProfileEditorFlow::uploadIfAccountExists();
    }
    // In the wizard the country-number screen comes next if there is a choice to offer; otherwise
    // this is the last step.
    if (settings.wizardMode() && NumberCountryCodes::offersChoice())
        Navigator::sharedInstance().openURL(ProfileEditorFlow::kNumberFromCountryURL);
    else
        ProfileEditorFlow::finishLastStep(this);
}

int ChangeZipcodeController::numberOfComponentsInPickerView(PickerView *pickerView)
{
    Q_UNUSED(pickerView)
    return 1;
}

int ChangeZipcodeController::pickerViewNumberOfRowsInComponent(PickerView *pickerView,
                                                               int component)
{
    Q_UNUSED(pickerView)
    Q_UNUSED(component)
    return int(m_countryArray.size());
}

// Reads the same array by the same index as selectedCountryCode, so the name shown and the code
// saved belong to one entry. A row outside the list gets an empty title.
QString ChangeZipcodeController::pickerViewTitleForRow(PickerView *pickerView, int row,
                                                       int forComponent)
{
    Q_UNUSED(pickerView)
    Q_UNUSED(forComponent)
    return row >= 0 && row < m_countryArray.size() ? m_countryArray.at(row).countryName()
                                                   : QString();
}
