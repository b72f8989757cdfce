#pragma once

#include "platform/ui/tables/SectionedDataSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AwaySettingsController;
class TableControlItem;
class TableTextFieldItem;

// The rows of the away screen, built from the settings each time the model loads: the away
// switch; while away mode is on, the presets of the server's "AwayMessages" and the custom
// message (the chosen one ticked), then the message itself (a field for the custom text, or the
// chosen preset's text). The data source is its own model and always loaded; load() rebuilds the
// rows at once.
//
// The switch row and the custom message's field are made once and kept across rebuilds, so a
// rebuild from the switch's or the field's own callback never destroys the control that is
// calling. Main thread.
class AwaySettingsDataSource : public SectionedDataSource
{
public:
    // One preset: its row text (stored as the key when chosen) and the away message it sends.
    struct Preset
    {
        QString header;
        QString text;
    };

    static constexpr const char *kCustomKey = "custom";

    AwaySettingsDataSource();
    ~AwaySettingsDataSource() override;

    // The "AwayMessages" text as a JSON object; nullopt when it is not one.
    static std::optional<QJsonObject> parseJson(const QString &text);
    // The presets of an "AwayMessages" text in ascending string order of their member names.
    // A member that is not an object is skipped; "header" and "text" that are not strings read
    // as the empty text. A malformed or absent text gives none.
    static QList<Preset> presets(const QString &awayMessages);

    bool isLoaded() const override { return true; }
    // Reports the load as finished to every delegate at once.
    void load(bool more) override;
    void tableViewDidLoadModel(TableView *tableView) override;
    void tableViewCellWillAppearAtIndexPath(TableView *tableView, TableViewCell *cell,
                                            const IndexPath &indexPath) override;

    // The kept controls; nullptr before the first build with a screen among the delegates.
    std::shared_ptr<TableControlItem> awaySwitchItem() const { return m_switchItem; }
    std::shared_ptr<TableTextFieldItem> customMessageItem() const { return m_customItem; }

private:
    AwaySettingsController *screen() const;
    void makeControls(AwaySettingsController *screen);

    std::shared_ptr<TableControlItem> m_switchItem;
    std::shared_ptr<TableTextFieldItem> m_customItem;
    // The row showing a preset's message, drawn grey.
    std::weak_ptr<TableItem> m_messageRow;
};
