#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QImage>
#include <QPointer>

#include <memory>

class SectionedDataSource;

// The "Themes" settings screen: a row to the store's themes, then every installed theme (built in
// or downloaded) by folder name, the current one checked. Choosing a theme stores it, reloads it
// and tells every themed screen ("theme_changed_notification"); this screen too wears the current
// theme: its navigation bar's tint and the picture behind its transparent table follow each
// change.
//
// When the stored theme cannot be loaded the theme engine wears "default" instead; the check then
// sits on the theme actually worn, so that one row is always checked.
//
// The settings menu maps "tt://settings/themes" to this class by name while it lives.
// Main thread only.
class ThemeSettingsController : public TableViewController
{
    Q_OBJECT

public:
    enum Section { StoreSection = 0, ThemesSection = 1 };

    static const QString kStoreThemesURL;

    ThemeSettingsController();
    ~ThemeSettingsController() override;

    // The folder name whose row carries the check.
    static QString checkedThemeName();

    QImage backgroundImage() const;
    void setBackgroundImage(const QImage &image);
    URLImageView *backgroundImageView() const { return m_backgroundImageView; }

    void loadThemes();
    void themeDidChange();

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    bool persistView(QVariantMap &state) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<SectionedDataSource> m_sections;
    QPointer<URLImageView> m_backgroundImageView;
};
