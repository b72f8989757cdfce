#pragma once

#include "Model.h"
#include "TableCellClass.h"
#include "TableViewDataSource.h"

#include <QImage>

#include <memory>

class TableView;
class TableViewCell;

// The base of the screens' data sources: items by index path, a cell class per item (reused by
// class), the hooks a table screen calls while its model changes, and the texts of its loading,
// empty and error states. A data source is its own model (always loaded) unless it is given
// another one; subclasses that load their rows override the Model operations.
class TableDataSource : public TableViewDataSource, public Model
{
public:
    // The model the screen watches: the one set, else the data source itself.
    Model *model() { return m_model ? m_model.get() : this; }
    std::shared_ptr<Model> sharedModel() const { return m_model; }
    void setModel(std::shared_ptr<Model> model) { m_model = std::move(model); }

    // The item of a row; nullptr outside the rows.
    virtual TableItemPtr objectForRowAtIndexPath(TableView *tableView,
                                                 const IndexPath &indexPath) = 0;
    // Where an item is, or an invalid path.
    virtual IndexPath indexPathForObject(const TableItemPtr &object) = 0;
    // The class of the cell that draws an item; the common items have their cells.
    virtual TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object);
    // Makes or reuses the cell, gives it the item and calls the will-appear hook.
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    // Called for each cell right before it shows.
    virtual void tableViewCellWillAppearAtIndexPath(TableView *tableView, TableViewCell *cell,
                                                    const IndexPath &indexPath);
    // Called when the model finished loading, before the table shows it again.
    virtual void tableViewDidLoadModel(TableView *tableView) { Q_UNUSED(tableView) }

    // The screen calls these when the model reports a change; each answers the row to update
    // in the table (after updating itself where needed), or an invalid path to skip it.
    virtual IndexPath tableViewWillUpdateObject(TableView *tableView, const TableItemPtr &object,
                                                const IndexPath &atIndexPath);
    virtual IndexPath tableViewWillInsertObject(TableView *tableView, const TableItemPtr &object,
                                                const IndexPath &atIndexPath);
    virtual IndexPath tableViewWillRemoveObject(TableView *tableView, const TableItemPtr &object,
                                                const IndexPath &atIndexPath);

    // Filters the rows for a search text; the base shows every row.
    virtual void search(const QString &text) { Q_UNUSED(text) }
    // No rows in any section.
    virtual bool isEmpty();

    // A row the user deleted is reported to the model's delegates, which remove it.
    void commitEditingStyle(TableView *tableView, EditingStyle style,
                            const IndexPath &indexPath) override;

    // Texts and images of the screen's state views.
    virtual QString titleForLoading(bool reloading);
    virtual QImage imageForEmpty() { return {}; }
    virtual QString titleForEmpty() { return {}; }
    virtual QString subtitleForEmpty() { return {}; }
    virtual QImage imageForError(const QString &error);
    virtual QString titleForError(const QString &error);
    virtual QString subtitleForError(const QString &error);

protected:
    // The update hook answers the path the model gives instead of looking the item up (the
    // base's remove hook answers it anyway): for a data source whose model reports the rows of
    // its changes itself.
    bool m_answersGivenPaths = false;

private:
    std::shared_ptr<Model> m_model;
};
