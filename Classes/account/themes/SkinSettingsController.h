#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <memory>

class SectionedDataSource;

// The "Skin" settings screen: the background picture and the header colour of the stored skin,
// each row a (skin key, value) pair checked when the stored skin holds that value. Choosing a row
// stores the skin with that one entry changed, which tells every screen that wears the skin.
//
// The settings menu maps "tt://settings/skin" to this class by name; nothing links to it.
// Main thread only.
class SkinSettingsController : public TableViewController
{
    Q_OBJECT

public:
    SkinSettingsController();

    // Gives every row its check or no-check picture from the stored skin, then redraws.
    void updateChecks();

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    bool persistView(QVariantMap &state) override;

private:
    std::shared_ptr<SectionedDataSource> m_sections;
};
