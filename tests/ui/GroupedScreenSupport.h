#pragma once

#include "TableTestSupport.h"

#include <functional>

// A grouped table screen whose rows a test gives as sections of items, opened in the window
// through the navigator as the application opens its screens.
class GroupedTestScreen : public TableViewController
{
public:
    using Sections = std::pair<QList<QList<TableItemPtr>>, QStringList>;

    explicit GroupedTestScreen(std::function<Sections()> build)
        : TableViewController(TableView::Style::Grouped), m_build(std::move(build))
    {
        setTitle(QStringLiteral("Settings"));
        setVariableHeightRows(true);
    }

    QList<TableItemPtr> selected;

    void didSelectObject(const TableItemPtr &object, const IndexPath &) override
    {
        selected.append(object);
    }

protected:
    void createModel() override
    {
        const Sections sections = m_build();
        setDataSource(SectionedDataSource::dataSourceWithItems(sections.first, sections.second));
    }

private:
    std::function<Sections()> m_build;
};

// Registers the screen under `name` at `url` and opens it.
inline GroupedTestScreen *openGroupedScreen(const void *owner, const QString &name,
                                            const QString &url,
                                            std::function<GroupedTestScreen::Sections()> build)
{
    ViewControllerRegistry::sharedInstance().registerClass(
        name, "",
        [build](const QString &, const QVariantMap &) { return new GroupedTestScreen(build); });
    Navigator::sharedInstance().urlMap().fromSharedViewController(owner, url, name);
    return static_cast<GroupedTestScreen *>(Navigator::sharedInstance().openURL(url));
}

// Where a widget lies in the window, and the window's picture.
inline QRect rectInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

inline QImage windowImage()
{
    return Application::sharedInstance().window().grab().toImage();
}
