#pragma once

#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

class VicinaSettingsDataSource;

// The Vicina settings screen at "tt://settings/vicina": whether the device's location is shared
// (which Vicina needs) and, while it is, the unit of distances. Changes are stored at once and
// take effect when the user leaves the screen: tracking follows the switch, and a changed screen
// uploads the settings and, while sharing, stamps the date the location terms were accepted and
// fetches messages.
//
// Sharing cannot be switched on while the platform refuses the application the location: the
// switch goes back off and an alert says where to allow it. Main thread.
class VicinaSettingsController : public TableViewController
{
    Q_OBJECT

public:
    VicinaSettingsController();
    ~VicinaSettingsController() override;

    bool dirtyBit() const { return m_dirtyBit; }
    std::shared_ptr<VicinaSettingsDataSource> vicinaDataSource() const;

    void didChangeShareMyLocation(bool on);
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    void saveVicina();

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void refreshModel();
    void layoutViews();
    static bool locationRefused();
    void showLocationRefusedAlert();

    bool m_dirtyBit = false;
};
