/*
 * Runs the away-mode screen with the settings as the single store: each choice is written there
 * first, then the data source is reloaded and builds its rows from what was written. The data
 * source's switch and text field call back into this class, which closes the loop. Nothing is
 * queued for the server until the screen leaves the navigation stack; saveAway() then tidies the
 * duration and queues one upload. The away state at construction is kept to tell what the visit
 * changed.
 */
#include "AwaySettingsController.h"

#include "AwaySettingsDataSource.h"

#include "Classes/engine/Retriever.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/URLMap.h"
#include "platform/ui/tables/TableImageItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIntroHeight = 115;
constexpr int kFooterHeight = 20;

// Spaces and line breaks alone count as blank.
bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

const QString AwaySettingsController::kAwayDurationURL = u"tt://changeAwayDuration"_s;
const QString AwaySettingsController::kAwayDurationClassName = u"AwayDurationSettingsController"_s;

AwaySettingsController::AwaySettingsController() : TableViewController(TableView::Style::Grouped)
{
    {
        // The scope releases the map's lock before the rest of the setup runs. The destructor must
        // remove this same entry, as the map is told of this object here.
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard lock(map.lock());
        map.fromSharedViewController(this, kAwayDurationURL, kAwayDurationClassName);
    }
    setTitle(Localizer::localizedString(u"Tarnel"_s));
    setVariableHeightRows(true);
    // Taken once, at construction and not at each appearance, so coming back from the duration
    // screen does not lose the state the visit began with.
    m_originalAwaySetting = Settings::sharedInstance().away();
}

AwaySettingsController::~AwaySettingsController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    // Taken out under the same lock as it was put in, so the map is not left with an entry for a
    // destroyed screen.
    map.removeURL(this, kAwayDurationURL);
}

std::shared_ptr<AwaySettingsDataSource> AwaySettingsController::awayDataSource() const
{
    // Null when there is no data source yet or it is of another type, so callers test it.
    return std::dynamic_pointer_cast<AwaySettingsDataSource>(dataSource());
}

void AwaySettingsController::createModel()
{
    setDataSource(std::make_shared<AwaySettingsDataSource>());
}

void AwaySettingsController::loadView()
{
    TableViewController::loadView();
    auto *intro = new QLabel(
        Localizer::localizedFormat(u"tarnel_intro"_s, {Settings::sharedInstance().clientName()}));
    // Touches and clicks pass through the label to what lies beneath.
    intro->setAttribute(Qt::WA_TransparentForMouseEvents);
    intro->setAlignment(Qt::AlignCenter);
    intro->setWordWrap(true);
    // The text includes the client name, which must not be read as markup.
    intro->setTextFormat(Qt::PlainText);
    QFont font = intro->font();
    font.setPointSize(14);
    font.setBold(true);
    intro->setFont(font);
    QPalette palette = intro->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    intro->setPalette(palette);
    intro->setAutoFillBackground(false);
    intro->setContentsMargins(10, 0, 10, 0);
    intro->setFixedHeight(kIntroHeight);
    m_introLabel = intro;
    tableView()->setTableHeaderView(intro);
    auto *footer = new QWidget;
    // An empty widget that only leaves room below the last row.
    footer->setFixedHeight(kFooterHeight);
    tableView()->setTableFooterView(footer);
}

void AwaySettingsController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The rows are built again at each appearance, so settings changed while the screen was
    // covered show up.
    refreshModel();
    layoutViews();
    InAppTrackingController::sharedInstance().trackInAppStats(title());
}

void AwaySettingsController::viewWillDisappear(bool animated)
{
    // Covered by the duration screen, the away screen is still being used: only leaving saves.
    if (isLeaving())
        saveAway();
    TableViewController::viewWillDisappear(animated);
}

bool AwaySettingsController::isLeaving() const
{
    NavigationController *navigation = navigationController();
    // A screen covered by another is still on the stack. This relies on a popped screen being off
    // the stack by the time viewWillDisappear() runs. Without a navigation controller, any
    // disappearance counts as leaving.
    return !navigation || !navigation->viewControllers().contains(this);
}

void AwaySettingsController::refreshModel()
{
    if (auto source = dataSource())
        source->load(false);
}

void AwaySettingsController::layoutViews()
{
    // The table fills the screen above the keyboard (the base keeps it so).
    layoutTable();
}

void AwaySettingsController::didChangeAway(bool on)
{
    // Stored before the refresh, because the data source reads the setting to decide whether the
    // message sections exist.
    Settings::sharedInstance().setAway(on);
    refreshModel();
    layoutViews();
}

void AwaySettingsController::didSelectObject(const TableItemPtr &object,
                                             const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // Section 1 is the list of message choices, built of image items; the switch is in section 0
    // and the message itself in section 2.
    if (atIndexPath.section != 1 || !std::dynamic_pointer_cast<TableImageItem>(object))
        return;
    // The key and message text that tableViewDidLoadModel() attached to the row; a row without
    // such a pair is ignored.
    const QStringList pair = object->userInfo().toStringList();
    if (pair.size() != 2)
        return;
    Settings &settings = Settings::sharedInstance();
    // A choice made while a custom text is being typed keeps that text.
    if (auto source = awayDataSource(); source && source->customMessageItem()) {
        const QString typed = source->customMessageItem()->text();
        // Has to come before the message text is set below: choosing the custom row then picks up
        // the words being typed, where the row's own pair still holds the older text.
        if (source->customMessageItem()->isFirstResponder() && !isBlankText(typed))
            settings.setAwayCustomMessageText(typed);
    }
    settings.setAwayMessageKey(pair.at(0));
    // For the custom row the text comes from the settings, not from the pair, which dates from
    // when the row was built.
    settings.setAwayMessageText(pair.at(0) == QLatin1String(AwaySettingsDataSource::kCustomKey)
                                    ? settings.awayCustomMessageText()
                                    : pair.at(1));
    refreshModel();
    layoutViews();
}

bool AwaySettingsController::textFieldShouldChangeCharactersInRange(TextField *field,
                                                                    const TextRange &range,
                                                                    const QString &replacement)
{
    // Deleting is always allowed, even from a text already over the limit, so the user can shorten
    // it.
    if (replacement.isEmpty())
        return true;
    // The text after the edit: the replaced range goes, the new text comes.
    const qsizetype length = field->text().size() - range.length + replacement.size();
    // With a limit of 160 and 150 characters in the field, replacing 10 of them by 20 gives 160
    // and is accepted; one more is refused. Lengths are in UTF-16 units, so an emoji can count as
    // two or more.
    return length <= Settings::sharedInstance().maxMessageLength();
}

bool AwaySettingsController::textFieldShouldReturn(TextField *field)
{
    const QString text = field->text();
    if (isBlankText(text)) {
        auto *alert = new AlertView(Localizer::localizedString(u"oops"_s),
                                    Localizer::localizedString(u"Please enter a custom message"_s),
                                    nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
        // Nothing is stored and the field keeps the focus, so the user can go on typing.
        return false;
    }
    Settings &settings = Settings::sharedInstance();
    settings.setAwayCustomMessageText(text);
    settings.setAwayMessageText(text);
    settings.setAwayMessageKey(QString::fromLatin1(AwaySettingsDataSource::kCustomKey));
    // Gives up the focus before the refresh, since the data source leaves the field's text alone
    // while it is being edited.
    field->resignFirstResponder();
    refreshModel();
    return true;
}

void AwaySettingsController::saveAway()
{
    Settings &settings = Settings::sharedInstance();
    // A custom message typed but not confirmed with Return is what the user meant to send.
    if (auto source = awayDataSource();
        source && source->customMessageItem() && settings.away() &&
        settings.awayMessageKey() == QLatin1String(AwaySettingsDataSource::kCustomKey)) {
        const QString typed = source->customMessageItem()->text();
        // A blank or overlong text is passed over, and the message stored earlier stays the one in
        // use.
        if (!isBlankText(typed) && typed.size() <= settings.maxMessageLength()) {
            settings.setAwayCustomMessageText(typed);
            settings.setAwayMessageText(typed);
        }
    }
    // A duration chosen on the duration screen during this visit goes with the upload; any
    // older duration and end time no longer hold.
    if (!(settings.away() && settings.awayDurationChanged() &&
          !settings.awayDuration().isEmpty())) {
        // The duration survives only when away mode is on, the flag is set and the text is not
        // empty. "0.0" passes as a duration; a flag left from a visit that ended with away mode
        // off is cleared here.
        settings.setAwayDuration(QString());
        settings.setAwayDurationChanged(false);
    }
    // Cleared in either case, even when a new duration is kept.
    settings.setAwayUntil(QString());
    // Away mode switched on here has just been chosen: the inbox need not ask at once whether
    // to switch it off again.
    if (settings.away() && !m_originalAwaySetting)
        settings.setAwayWarningIssued(true);
    // Queued after all the settings above are written, so the upload cannot pick up a half-changed
    // state.
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    // Compares only the start and the end of the visit: switching off and on again queues no
    // receive.
    if (m_originalAwaySetting && !settings.away())
        Retriever::retriever()->addToQueue();
}

bool AwaySettingsController::persistView(QVariantMap &)
{
    return false;
}
