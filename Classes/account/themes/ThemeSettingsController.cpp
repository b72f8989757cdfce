/*
 * Lists the installed themes under a store row and applies the chosen one, while the screen itself
 * wears the current theme. Appearing rebuilds the rows from the theme engine's map, then makes the
 * table transparent and applies the tint and picture. The theme notification runs that last step
 * again, so a change made elsewhere reaches this screen too. Rows carry the theme's folder name as
 * user info, which is what a choice stores.
 */
#include "ThemeSettingsController.h"

#include "Classes/account/sounds/SoundsSettingsController.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

const QString ThemeSettingsController::kStoreThemesURL = u"tt://store/theme"_s;

ThemeSettingsController::ThemeSettingsController() : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Themes"_s));
    // The handler captures a bare this, so the registration must not outlive the controller; the
    // destructor removes it.
    NotificationCenter::defaultCenter().addObserver(
        this, Themer::kThemeChangedNotification,
        [this](const Notification &) { themeDidChange(); });
}

ThemeSettingsController::~ThemeSettingsController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ThemeSettingsController::loadView()
{
    // The picture belongs to the old view; themeDidChange makes one in the new view.
    m_backgroundImageView = nullptr;
    TableViewController::loadView();
}

void ThemeSettingsController::viewWillAppear(bool animated)
{
    // The rows first, so that the table draws them as it appears.
    loadThemes();
    TableViewController::viewWillAppear(animated);
    // On the first appearance there is no picture yet and themeDidChange creates it below. Later
    // the existing one is fitted again, as the view's size may have changed meanwhile.
    if (m_backgroundImageView)
        m_backgroundImageView->setGeometry(view()->rect());
    TableView *table = tableView();
    // The picture lies beneath the table, so a background view or an opaque colour here would hide
    // it.
    table->setBackgroundView(nullptr);
    table->setBackgroundColor(Qt::transparent);
    themeDidChange();
}

// Compares folder names, the keys of allThemes. If the stored name is no longer among them, the
// name the engine reports is used instead.
QString ThemeSettingsController::checkedThemeName()
{
    const QString stored = Settings::sharedInstance().theme();
    if (Themer::allThemes().contains(stored))
        return stored;
    return Themer::sharedInstance().themeName();
}

void ThemeSettingsController::loadThemes()
{
    const QList<TableItemPtr> store{
        TableImageItem::itemWithText(Localizer::localizedString(u"Get More Themes"_s),
                                     u"bundle://theme-icon.png"_s, kStoreThemesURL)};

    const QString current = checkedThemeName();
    QList<TableItemPtr> themes;
    // A map's keys come in plain string order: the folder names, sorted.
    const QVariantMap all = Themer::allThemes();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        auto row = TableImageItem::itemWithText(it.value().toString(),
                                                it.key() == current
                                                    ? SoundsSettingsController::kCheckmarkImage
                                                    : SoundsSettingsController::kNoCheckmarkImage);
        // The row's text is the map's value, not its key, so the folder name travels here for
        // didSelectObject to store.
        row->setUserInfo(it.key());
        themes << row;
    }
    const QString untitled;
    m_sections = SectionedDataSource::dataSourceWithItems({store, themes}, {untitled, untitled});
    setDataSource(m_sections);
}

// The tint needs only a navigation controller, but the picture needs a loaded view. A notification
// that comes before loading sets just the tint; viewWillAppear calls this again to add the
// picture.
void ThemeSettingsController::themeDidChange()
{
    const QColor tint = GlobalStyleSheet().navigationBarTintColor();
    if (NavigationController *navigation = navigationController())
        navigation->navigationBar()->setTintColor(tint);
    if (!isViewLoaded())
        return;
    setBackgroundImage(Themer::sharedInstance().backgroundImage());
}

QImage ThemeSettingsController::backgroundImage() const
{
    return m_backgroundImageView ? m_backgroundImageView->image() : QImage();
}

// Reuses the image view while it exists, so repeated theme changes do not stack pictures. The root
// view owns it as its Qt parent, and the QPointer becomes null if it is destroyed with that view.
void ThemeSettingsController::setBackgroundImage(const QImage &image)
{
    if (m_backgroundImageView) {
        m_backgroundImageView->setImage(image);
        return;
    }
    QWidget *root = view();
    m_backgroundImageView = new URLImageView(root);
    m_backgroundImageView->setGeometry(root->rect());
    m_backgroundImageView->setImage(image);
    m_backgroundImageView->show();
    // A new child widget is stacked above its siblings, so it has to be lowered to lie behind the
    // table.
    m_backgroundImageView->lower();
}

void ThemeSettingsController::didSelectObject(const TableItemPtr &object,
                                              const IndexPath &atIndexPath)
{
    if (atIndexPath.section == StoreSection) {
        InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
            u"Get More"_s, u"Clicked"_s, u"Themes"_s);
        return;
    }
    // The sections stay unset until loadThemes has run.
    if (atIndexPath.section != ThemesSection || !m_sections)
        return;
    // Moves the mark on the existing rows without rebuilding them; the next appearance derives it
    // again from checkedThemeName.
    SoundsSettingsController::checkOnly(m_sections->items().value(ThemesSection), object);
    Settings::sharedInstance().setTheme(object->userInfo().toString());
    // Comes after the new name is stored, so that the reload finds the new choice in Settings.
    Themer::sharedInstance().refreshTheme();
    refresh();
}

void ThemeSettingsController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                        double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    TableView *table = tableView();
    // The header takes the table's new width and keeps its own height.
    if (QWidget *header = table->tableHeaderView())
        header->resize(table->width(), header->height());
    // No layout manages the picture, so it is fitted by hand once the base class has handled the
    // rotation.
    if (m_backgroundImageView)
        m_backgroundImageView->setGeometry(view()->rect());
}

bool ThemeSettingsController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    // An iPad may turn to any orientation; other devices refuse upside-down portrait.
    return Device::current().isPad() || orientation != Orientation::PortraitUpsideDown;
}

bool ThemeSettingsController::persistView(QVariantMap &)
{
    return false;
}
