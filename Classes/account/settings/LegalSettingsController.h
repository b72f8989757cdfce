#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

// The Legal list at "tt://settings/legal": "Terms of Use" and "Privacy", which open
// "tt://legal/web/0" and "tt://legal/web/1". While the list lives it maps
// "tt://legal/web/(initWithType:)" to LegalWebController, so the two pages open only from it.
class LegalSettingsController : public TableViewController
{
    Q_OBJECT

public:
    static const QString kWebPattern;

    explicit LegalSettingsController(QObject *parent = nullptr);
    ~LegalSettingsController() override;

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
};
