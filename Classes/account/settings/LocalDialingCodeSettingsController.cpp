/*
 * Offers a switch for appending the local dialing code and keeps two settings in step: the choice
 * and the code itself. The constructor does the lookup and fixes the section title, the switch
 * state and m_codeFound, which the later methods rely on. The table and the explanation under it
 * are built afterwards from those results, and each change of the switch goes through
 * didChangeAppendChoice.
 */
#include "LocalDialingCodeSettingsController.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableViewCell.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// A starting height only; viewWillAppear replaces it with the height the text needs.
constexpr int kExplanationHeight = 200;

} // namespace

LocalDialingCodeSettingsController::LocalDialingCodeSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Local Number Support"_s));
    Settings &settings = Settings::sharedInstance();
    const QString country = settings.country();
    const QVariantMap codes = settings.dialingCodes();
    // The table is keyed by ISO country code; a stored country may be in either case.
    QString code;
    // The stored spelling is tried first: with a table keyed "US", a stored "us" misses and its
    // upper-case form then matches. An empty country skips both lookups and counts as not found.
    if (!country.isEmpty()) {
        code = codes.value(country).toString();
        if (code.isEmpty())
            code = codes.value(country.toUpper()).toString();
    }
    m_codeFound = !code.isEmpty();
    if (m_codeFound) {
        m_dialingCode = code;
        // A code of 1 gives "Dialing Code +(1)" in English; m_dialingCode keeps the bare "1",
        // which is what gets stored.
        m_sectionTitle = u"%1 +(%2)"_s.arg(Localizer::localizedString(u"Dialing Code"_s), code);
    } else {
        m_sectionTitle = Localizer::localizedString(u"Dialing Code"_s);
    }

    m_appendItem = TableControlItem::itemWithCaptionAndSwitch(
        Localizer::localizedString(u"Append Dialing Code"_s), false);
    Switch *control = m_appendItem->switchControl();
    if (m_codeFound) {
        control->setOn(settings.appendLocalDialingCode());
    } else {
        control->setOn(false);
        control->setEnabled(false);
        // Only a country the known codes lack means there is no local code; before the codes
        // have arrived nothing stored is undone.
        if (!codes.isEmpty()) {
            settings.setAppendLocalDialingCode(false);
            settings.setLocalDialingCode(QString());
        }
    }
    // Connected after the starting state is set, so that showing the stored choice cannot be taken
    // for a change by the user.
    connect(control, &Switch::valueChanged, this, [this](bool on) { didChangeAppendChoice(on); });
}

LocalDialingCodeSettingsController::~LocalDialingCodeSettingsController() = default;

// Hands over the row made in the constructor, so the switch keeps its state and connection if the
// model is created again.
void LocalDialingCodeSettingsController::createModel()
{
    setDataSource(SectionedDataSource::dataSourceWithItems({{m_appendItem}}, {m_sectionTitle}));
}

void LocalDialingCodeSettingsController::loadView()
{
    TableViewController::loadView();
    auto *label = new QLabel(Localizer::localizedString(u"local_number_support_intro"_s));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    font.setPointSize(14);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setContentsMargins(TableViewCell::groupedMargin, 0, TableViewCell::groupedMargin, 0);
    label->resize(tableView()->width(), kExplanationHeight);
    m_explanation = label;
    // Under the rows, fitted to its text at the table's width.
    tableView()->setTableFooterView(label);
}

void LocalDialingCodeSettingsController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The label exists only after loadView. Its height is worked out here from the table's current
    // width, and qMax keeps that width at 1 or more.
    if (m_explanation) {
        const int width = qMax(1, tableView()->width());
        m_explanation->setFixedHeight(m_explanation->heightForWidth(width));
    }
    InAppTrackingController::sharedInstance().trackInAppStats(title());
}

void LocalDialingCodeSettingsController::didChangeAppendChoice(bool on)
{
    // Keeps a direct call from turning appending on without a code to append.
    if (!m_codeFound)
        return;
    Settings &settings = Settings::sharedInstance();
    settings.setAppendLocalDialingCode(on);
    // With code 44, on stores true and "44"; off stores false and an empty text, so no old code is
    // left behind.
    settings.setLocalDialingCode(on ? m_dialingCode : QString());
}

bool LocalDialingCodeSettingsController::persistView(QVariantMap &)
{
    return false;
}
