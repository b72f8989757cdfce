/*
 * Builds the away screen's rows from the settings: the switch alone while away mode is off,
 * otherwise also the message choices and the current message. Loading fetches nothing; it only
 * announces a finished load, and tableViewDidLoadModel() then makes the rows afresh. The switch
 * and the custom text field are made once and reused, so typing survives a rebuild. Missing keys
 * and texts are filled in and written back during the build, so the screen's later save finds them
 * set.
 */
#include "AwaySettingsDataSource.h"

#include "AwaySettingsController.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableImageItem.h"
#include "platform/ui/tables/TableLongTextItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/tables/TableViewCell.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckmark = u"bundle://Checkmark-32.png"_s;
const QString kNoCheckmark = u"bundle://NoCheckmark-32.png"_s;
// The custom message field's text colour.
const QColor kCustomTextColor(0, 114, 171);

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

AwaySettingsDataSource::AwaySettingsDataSource() = default;

AwaySettingsDataSource::~AwaySettingsDataSource() = default;

std::optional<QJsonObject> AwaySettingsDataSource::parseJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An empty or broken text and a top-level array all end here, so callers have one case to
    // handle.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QList<AwaySettingsDataSource::Preset> AwaySettingsDataSource::presets(const QString &awayMessages)
{
    const std::optional<QJsonObject> root = parseJson(awayMessages);
    // An unset or unreadable setting gives no presets, and the screen then offers only the custom
    // message.
    if (!root)
        return {};
    const QJsonValue messages = root->value(u"away_messages"_s);
    if (!messages.isObject())
        return {};
    const QJsonObject members = messages.toObject();
    // The member names only give the order, compared as strings ("1", "10", "2").
    QStringList names = members.keys();
    std::sort(names.begin(), names.end());
    QList<Preset> list;
    for (const QString &name : names) {
        const QJsonValue preset = members.value(name);
        // One malformed entry is skipped without losing the others.
        if (!preset.isObject())
            continue;
        const QJsonObject fields = preset.toObject();
        const auto textOf = [&](const QString &field) {
            // A missing or non-string field becomes an empty text and is not converted; the preset
            // is still listed.
            const QJsonValue value = fields.value(field);
            return value.isString() ? value.toString() : QString();
        };
        list.append({textOf(u"header"_s), textOf(u"text"_s)});
    }
    return list;
}

void AwaySettingsDataSource::load(bool)
{
    // There is nothing to wait for, so start and finish follow each other; the screen's
    // refreshModel() calls this to have the rows rebuilt.
    didStartLoad();
    didFinishLoad();
}

AwaySettingsController *AwaySettingsDataSource::screen() const
{
    // No pointer to the screen is stored. It is found among the model's delegates by type, and the
    // result is null when it is not registered.
    for (ModelDelegate *delegate : delegates()) {
        if (auto *screen = dynamic_cast<AwaySettingsController *>(delegate))
            return screen;
    }
    return nullptr;
}

void AwaySettingsDataSource::makeControls(AwaySettingsController *screen)
{
    // Later rebuilds keep the same controls: new ones would drop the focus and the typed text.
    if (m_switchItem)
        return;
    m_switchItem = TableControlItem::itemWithCaptionAndSwitch(
        Localizer::localizedString(u"Tarnel"_s), Settings::sharedInstance().away());
    // The screen is the connection's context, so the connection ends when the screen is destroyed
    // and the lambda cannot run on a dead pointer.
    QObject::connect(m_switchItem->switchControl(), &Switch::valueChanged, screen,
                     [screen](bool on) { screen->didChangeAway(on); });

    m_customItem = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(u"Create your own message"_s));
    // The screen checks the length of each edit and handles Return through this delegate.
    m_customItem->setDelegate(screen);
    m_customItem->setReturnKeyType(TextInputTraits::ReturnKeyType::Done);
    m_customItem->setClearButtonMode(TextField::ClearButtonMode::Always);
    TextField *field = m_customItem->textField();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, kCustomTextColor);
    field->setPalette(palette);
}

void AwaySettingsDataSource::tableViewDidLoadModel(TableView *)
{
    AwaySettingsController *owner = screen();
    if (!owner) {
        // The controls need a screen to report to, so without one the table stays empty.
        setItems({}, {});
        return;
    }
    makeControls(owner);
    Settings &settings = Settings::sharedInstance();
    const bool away = settings.away();
    {
        // Shown as stored; a programmatic change does not call the screen back.
        const QSignalBlocker silent(m_switchItem->switchControl());
        // With signals on, a change here would run didChangeAway(), which stores the value and
        // reloads the model from inside this rebuild.
        m_switchItem->switchControl()->setOn(away);
    }
    // The first section has no visible header.
    const QString emptyTitle;
    if (!away) {
        setItems({{m_switchItem}}, {emptyTitle});
        return;
    }

    QString key = settings.awayMessageKey();
    // With nothing chosen yet, the custom message becomes the choice. It is stored because
    // saveAway() compares the stored key, not this local one.
    if (key.isEmpty()) {
        key = QString::fromLatin1(kCustomKey);
        settings.setAwayMessageKey(key);
    }
    QString text = settings.awayMessageText();
    if (text.isEmpty()) {
        text = Localizer::localizedString(u"I am away"_s);
        settings.setAwayMessageText(text);
    }

    QList<TableItemPtr> choices;
    // A preset's header doubles as its key, so the row whose header equals the stored key gets the
    // checkmark. If the server no longer lists that preset, no row is checked, but the stored text
    // is still shown as the message.
    for (const Preset &preset : presets(settings.getInitializedSettingForKey(u"AwayMessages"_s))) {
        auto row = TableImageItem::itemWithText(preset.header,
                                                preset.header == key ? kCheckmark : kNoCheckmark);
        // didSelectObject() reads this pair back and needs exactly two entries, the key first.
        row->setUserInfo(QStringList{preset.header, preset.text});
        choices.append(row);
    }
    const bool custom = key == QLatin1String(kCustomKey);
    QString customText = settings.awayCustomMessageText();
    bool justDefaulted = false;
    // The default is stored so that choosing the custom row has a text to use.
    if (isBlank(customText)) {
        customText = Localizer::localizedString(u"I am away"_s);
        settings.setAwayCustomMessageText(customText);
        justDefaulted = true;
    }
    auto customRow = TableImageItem::itemWithText(Localizer::localizedString(u"Custom Message"_s),
                                                  custom ? kCheckmark : kNoCheckmark);
    customRow->setUserInfo(QStringList{QString::fromLatin1(kCustomKey), customText});
    choices.append(customRow);

    TableItemPtr message;
    if (custom) {
        // A text being typed stays as it is; otherwise the field shows the stored custom text
        // (empty, with its placeholder, when that was only just given its default).
        if (!m_customItem->isFirstResponder())
            m_customItem->setText(justDefaulted ? QString() : customText);
        message = m_customItem;
    } else {
        // A preset's text is shown as a plain row that cannot be edited.
        message = TableLongTextItem::itemWithText(text);
    }
    // Remembers the preset's text row for greying; custom mode clears it, so the editable field
    // keeps its own colour. The weak pointer does not keep a replaced row alive.
    m_messageRow = custom ? std::weak_ptr<TableItem>() : std::weak_ptr<TableItem>(message);
    // The order matters: didSelectObject() takes section 1 as the choices. Each section also needs
    // its title at the same position.
    setItems({{m_switchItem}, choices, {message}},
             {emptyTitle, Localizer::localizedString(u"Tarnel Mode"_s),
              Localizer::localizedString(u"Tarnel Message"_s)});
}

void AwaySettingsDataSource::tableViewCellWillAppearAtIndexPath(TableView *tableView,
                                                                TableViewCell *cell,
                                                                const IndexPath &indexPath)
{
    // The base class goes first so that the grey is applied on top of what it sets.
    SectionedDataSource::tableViewCellWillAppearAtIndexPath(tableView, cell, indexPath);
    const TableItemPtr row = m_messageRow.lock();
    // Compares the row object itself, not its position, so only the cell now showing the current
    // message row is greyed.
    if (!row || cell->object() != row || !cell->textLabel())
        return;
    QPalette palette = cell->textLabel()->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    cell->textLabel()->setPalette(palette);
}
