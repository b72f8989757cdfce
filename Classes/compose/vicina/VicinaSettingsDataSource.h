#pragma once

#include "platform/ui/tables/SectionedDataSource.h"

#include <QString>

#include <memory>

class TableControlItem;
class VicinaSettingsController;

// The rows of the Vicina settings screen, built from the settings each time the model loads:
// the "Share My Location" switch and, while sharing is on, the unit of distances (Miles or
// Kilometers, the stored one ticked). The data source is its own model and always loaded;
// load() rebuilds the rows at once. Without a Vicina screen among its delegates it has no rows.
//
// The unit is stored as a fixed code ("miles", "kilometers"), whatever the language of the
// labels. The switch row is made once and kept, so a rebuild from the switch's own change never
// destroys the switch that is calling. Main thread.
class VicinaSettingsDataSource : public SectionedDataSource
{
public:
    static const QString kMilesUnit;
    static const QString kKilometersUnit;

    VicinaSettingsDataSource();
    ~VicinaSettingsDataSource() override;

    bool isLoaded() const override { return true; }
    void load(bool more) override;
    void tableViewDidLoadModel(TableView *tableView) override;

    std::shared_ptr<TableControlItem> shareSwitchItem() const { return m_switchItem; }

private:
    VicinaSettingsController *screen() const;

    std::shared_ptr<TableControlItem> m_switchItem;
};
