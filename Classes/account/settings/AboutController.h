#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

// The About screen: the about text the server sends with its settings ("AboutText"), or the
// built-in one when it sends none, and under it the application's name and version
// ("Kolvo v3.1 (6387)"). The text is read when the view is made.
class AboutController : public TableViewController
{
    Q_OBJECT

public:
    static const QString kBuildNumber;

    explicit AboutController(QObject *parent = nullptr);

    static QString aboutText();
    // "<bundle name> v<version> (<build>)".
    static QString versionText();

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
};
