#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QPointer>

#include <memory>

class TableCaptionItem;
class TableControlItem;

// The settings menu's delegate: an object that wants to know the menu (the application sets
// itself when it makes one). It declares no operations.
class SettingsControllerDelegate
{
public:
    virtual ~SettingsControllerDelegate() = default;
};

// The settings menu at "tt://settings": the account number, four switches and a link to every
// settings screen, in one grouped section, rebuilt from the settings each time it appears so
// that a change made on a sub-screen shows on return.
//
// While a menu lives it holds the patterns of its sub-screens (subScreenPatterns()), mapped by
// class name: each sub-screen's class is registered by whoever builds it, and a row whose class
// nobody registered opens nothing. The holds are counted per owner, so a pattern that another
// owner also maps (the compose screen's "tt://settings/vicina") stays mapped when the menu goes.
//
// A tap on a row records the usage event "Settings" with the row's value as "Clicked", after the
// row's URL was opened. The number row copies the number in its display form and says so; with
// no number it reads "N/A" and does nothing. Of the switches only Show Preview reaches the
// server (a settings upload); Hide Ads also renews the banners now.
//
// Main thread only. Never restored after a relaunch.
class SettingsController : public TableViewController
{
    Q_OBJECT

public:
    static const QString kURL;
    // The support site's help page ("/helptopics" on the configured support site).
    static QString supportURL();

    struct SubScreen
    {
        QString pattern;
        QString className;
        bool modal = false;
    };
    // The patterns a menu maps while it lives, in order.
    static const QList<SubScreen> &subScreenPatterns();
    // The usage value a tap on a row of this URL records; empty for none.
    static QString usageValueForURL(const QString &url);

    explicit SettingsController(QObject *parent = nullptr);
    ~SettingsController() override;

    SettingsControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(SettingsControllerDelegate *delegate) { m_delegate = delegate; }

    // The number row of the list on show (replaced by each rebuild).
    std::shared_ptr<TableCaptionItem> numberItem() const { return m_numberItem; }
    // Rebuilds the list from the current settings (every appearance does).
    void rebuild();

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    // The switches' actions, on each change of their value.
    void didChangePreviewMode(bool on);
    void didChangeAdsToggle(bool on);
    void didChangeShowContactsInHeaderView(bool on);
    void didChangeShowEmoticons(bool on);

    static void copyToClipboard(const QString &text);
    // The navigation bar takes the theme's tint.
    void themeDidChange();

    bool persistView(QVariantMap &state) override;

protected:
    void viewWillAppear(bool animated) override;

private:
    static void trackClick(const QString &value);
    std::shared_ptr<TableControlItem> switchRow(const QString &caption, bool on,
                                                void (SettingsController::*action)(bool));

    SettingsControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<TableCaptionItem> m_numberItem;
};
