/*
 * Lets the user pick an away duration on two wheels and stores it as decimal hours. The stored
 * text is turned into wheel rows when the view loads, the rows are turned back into two text
 * halves as the wheels move, and Save joins the halves and writes them with the start time and a
 * changed flag. The titles, the fractions and the rows share one index, so they must stay in step.
 * Wheels and button lie over the table and are placed again at each table layout and rotation.
 */
#include "AwayDurationSettingsController.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SectionedDataSource.h"

#include <QDebug>
#include <QLabel>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// The minutes wheel's rows and the fraction of an hour each stores.
const char *const kMinuteFractions[] = {".0", ".25", ".50", ".75"};
// Also the heading's fixed height, so the wheels begin right below it.
constexpr int kPickerY = 65;
// The phone picker's own heights, upright and on its side.
constexpr int kPickerHeight = 216;
constexpr int kPickerHeightLandscape = 162;
// Lowest positions the button may take, on a phone and on a pad; taller wheels push it further
// down.
constexpr int kButtonY = 270;
constexpr int kButtonYPad = 290;

} // namespace

AwayDurationSettingsController::AwayDurationSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Away Duration"_s));
    // Row number and hour are the same, 0 to 12, so the titles must stay in this order without
    // gaps.
    for (int hour = 0; hour <= kMaxHours; ++hour) {
        m_hours << (hour == 1 ? Localizer::localizedString(u"1 hour"_s)
                              : Localizer::localizedFormat(u"%d hours"_s, {hour}));
    }
    // One title for each entry of kMinuteFractions, in the same order: row 1 is both "15 minutes"
    // and ".25".
    for (int minute : {0, 15, 30, 45})
        m_minutes << Localizer::localizedFormat(u"%d minutes"_s, {minute});
}

AwayDurationSettingsController::~AwayDurationSettingsController() = default;

// Splits at the dot: "2.25" gives hours 2 and fraction "25", so rows (2, 1). A text without a dot
// is whole hours, and "3" gives (3, 0).
std::pair<int, int> AwayDurationSettingsController::rowsForDuration(const QString &duration)
{
    const QString text = duration.trimmed();
    if (text.isEmpty())
        return {0, 0};
    const QStringList parts = text.split(u'.');
    bool numeric = false;
    // An empty hour part counts as 0, so ".50" gives (0, 2). The numeric flag stays false in that
    // case, which is why the test below looks at it only when the part has text.
    const int hours = parts.at(0).isEmpty() ? 0 : parts.at(0).toInt(&numeric);
    if ((!parts.at(0).isEmpty() && !numeric) || hours < 0 || hours > kMaxHours ||
        parts.size() > 2) {
        // Reached for "abc", "13.0" or "1.2.3", for example; an empty duration is normal and
        // returns earlier without a warning.
        qWarning() << "AwayDurationSettingsController: a stored duration the wheels cannot show:"
                   << text;
        return {0, 0};
    }
    const QString fraction = parts.size() == 2 ? parts.at(1) : QString();
    int minutesRow = 0;
    if (fraction == u"25"_s)
        minutesRow = 1;
    else if (fraction == u"50"_s || fraction == u"5"_s)
        minutesRow = 2;
    else if (fraction == u"75"_s)
        minutesRow = 3;
    return {hours, minutesRow};
}

void AwayDurationSettingsController::createModel()
{
    // The screen is the wheels and the button; the table only carries the heading above them.
    setDataSource(SectionedDataSource::dataSourceWithItems({}, {}));
}

void AwayDurationSettingsController::loadView()
{
    TableViewController::loadView();
    QWidget *root = view();
    m_headingLabel = new QLabel(Localizer::localizedString(
        u"Enter New Away Duration in Hours and Minutes (0 is infinite)"_s));
    m_headingLabel->setWordWrap(true);
    // Keeps a translation from being read as markup.
    m_headingLabel->setTextFormat(Qt::PlainText);
    m_headingLabel->setAlignment(Qt::AlignCenter);
    m_headingLabel->setContentsMargins(10, 0, 10, 0);
    QFont font = m_headingLabel->font();
    font.setBold(true);
    m_headingLabel->setFont(font);
    m_headingLabel->setFixedHeight(kPickerY);
    tableView()->setTableHeaderView(m_headingLabel);

    // Wheels and button are children of the root view, not of the table, so they do not scroll
    // with it; layoutForOrientation() raises them above it.
    m_pickerView = new PickerView(root);
    m_pickerView->setShowsSelectionIndicator(true);
    m_pickerView->setDataSource(this);
    m_pickerView->setDelegate(this);

    m_saveButton = new StyledButton(root);
    m_saveButton->setStylesWithSelector(u"signUpButton:"_s);
    m_saveButton->setTitleForState(
        Localizer::localizedString(u"Reset Duration to New Time (Starting Now)"_s),
        ControlState::Normal);
    m_saveButton->sizeToFit();
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { saveAwayDuration(); });
    // Comes last because it uses the wheels, their data source and the button.
    layoutViews();
}

void AwayDurationSettingsController::layoutViews()
{
    if (!m_pickerView)
        return;
    // The rows are loaded before any is selected.
    m_pickerView->reloadAllComponents();
    const auto [hoursRow, minutesRow] = rowsForDuration(Settings::sharedInstance().awayDuration());
    m_pickerView->selectRow(hoursRow, 0, false);
    m_pickerView->selectRow(minutesRow, 1, false);
    // What the wheels show is what Save stores, even when the user turns only one of them.
    m_chosenAwayHours = QString::number(hoursRow);
    // rowsForDuration() gives a minutes row from 0 to 3, so the index stays inside the table.
    m_chosenAwayMinutes = QString::fromLatin1(kMinuteFractions[minutesRow]);
    m_pickerView->setAlpha(1.0);
    m_pickerView->show();
    m_saveButton->show();
    layoutForOrientation(Device::current().orientation());
}

void AwayDurationSettingsController::layoutTable()
{
    TableViewController::layoutTable();
    layoutForOrientation(Device::current().orientation());
}

void AwayDurationSettingsController::layoutForOrientation(Orientation orientation)
{
    // Both pointers are null until loadView() has made the controls, and a table layout may come
    // before that.
    if (!m_pickerView || !m_saveButton)
        return;
    // The wheels take the full width, so a new width needs this whole pass, the button included.
    const int width = view()->width();
    const bool landscape = Device::isLandscape(orientation);
    const int pickerHeight = landscape ? kPickerHeightLandscape : kPickerHeight;
    m_pickerView->setGeometry(0, kPickerY, width, pickerHeight);
    m_pickerView->raise();
    m_saveButton->sizeToFit();
    // A narrow screen gets the button as wide as it can take, not wider.
    if (m_saveButton->width() > width - 20)
        m_saveButton->resize(width - 20, m_saveButton->height());
    const int buttonWidth = m_saveButton->width();
    // Upright, the wheels end at 65 + 216 and the button goes to 291, past both minimums. On its
    // side the sum is only 237, so the minimum decides: 270 on a phone, 290 on a pad.
    const int buttonY =
        qMax(kPickerY + pickerHeight + 10, Device::current().isPad() ? kButtonYPad : kButtonY);
    // Centred on a pad, 10 from the right edge on a phone: a button 200 wide on a width of 320
    // starts at 110.
    const int x = Device::current().isPad() ? (width - buttonWidth) / 2 : width - buttonWidth - 10;
    m_saveButton->move(qMax(0, x), buttonY);
    m_saveButton->raise();
}

void AwayDurationSettingsController::willAnimateRotationToInterfaceOrientation(
    Orientation orientation, double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // Uses the orientation handed in, the one being turned to, instead of asking the device.
    layoutForOrientation(orientation);
}

int AwayDurationSettingsController::numberOfComponentsInPickerView(PickerView *)
{
    return 2;
}

int AwayDurationSettingsController::pickerViewNumberOfRowsInComponent(PickerView *, int component)
{
    // Any component other than 0 is taken as the minutes wheel, here and for the titles.
    return component == 0 ? int(m_hours.size()) : int(m_minutes.size());
}

QString AwayDurationSettingsController::pickerViewTitleForRow(PickerView *, int row,
                                                              int forComponent)
{
    const QStringList &titles = forComponent == 0 ? m_hours : m_minutes;
    return row >= 0 && row < titles.size() ? titles.at(row) : QString();
}

void AwayDurationSettingsController::pickerViewDidSelectRow(PickerView *, int row, int inComponent)
{
    chooseRow(row, inComponent);
}

void AwayDurationSettingsController::chooseRow(int row, int component)
{
    // A row outside the wheel is ignored and the earlier choice stays; for the minutes this also
    // guards the array index.
    if (component == 0 && row >= 0 && row <= kMaxHours)
        m_chosenAwayHours = QString::asprintf("%d", row);
    else if (component == 1 && row >= 0 && row < int(std::size(kMinuteFractions)))
        m_chosenAwayMinutes = QString::fromLatin1(kMinuteFractions[row]);
}

void AwayDurationSettingsController::saveAwayDuration()
{
    // Both halves are empty until layoutViews() has run; then nothing is stored and the screen
    // just closes.
    if (!m_chosenAwayHours.isEmpty() && !m_chosenAwayMinutes.isEmpty()) {
        Settings &settings = Settings::sharedInstance();
        // The fraction brings its own dot: "2" and ".25" make "2.25", and the zero rows make
        // "0.0", which is not an empty text.
        settings.setAwayDuration(m_chosenAwayHours + m_chosenAwayMinutes);
        // Local time in a fixed format, two-digit month, unpadded day and 24-hour clock, written
        // with the C locale so that the user's language does not change it.
        settings.setAwayFrom(
            QLocale::c().toString(Clock::current().now().toLocalTime(), u"MM/d/yyyy HH:mm"_s));
        // Without this flag, AwaySettingsController::saveAway() would clear the duration just
        // stored.
        settings.setAwayDurationChanged(true);
    }
    dismiss();
}

void AwayDurationSettingsController::dismiss()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

bool AwayDurationSettingsController::persistView(QVariantMap &)
{
    // Nothing is put into the state, so a wheel choice not yet saved is not carried over through
    // it.
    return false;
}
