#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

// The "Profile Info" table ("tt://signUpSettings", opened from the settings menu): the profile
// rows with their current values, each opening its editor for one change at a time. The editors'
// addresses are mapped while the table lives; wizard mode is off from its creation.
//
// The rows are built anew each time the table is about to appear. Main thread only.
class SignUpSettingsController : public TableViewController
{
    Q_OBJECT

public:
    explicit SignUpSettingsController(QObject *parent = nullptr);
    ~SignUpSettingsController() override;

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    static QList<std::pair<QString, QString>> editorPatterns();

protected:
    void viewWillAppear(bool animated) override;

private:
    void buildRows();
};
