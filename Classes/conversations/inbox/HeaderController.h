#pragma once

#include "Classes/shell/screens/AppTableViewController.h"
#include "platform/ui/navigation/BarButtonItem.h"

#include <QPointer>

#include <optional>

class HeaderItem;

// The table screen that lists the inbox's conversations (one row per thread, newest first, from
// the shared HeaderDataSource), edits them and follows the theme. The inbox screen derives from
// it; a plain instance draws the search results.
//
// The navigation bar: on the left the features and online-buddies buttons (hidden in edit mode);
// on the right Edit and Compose while there are rows, Compose alone without rows, Done in edit
// mode. A tap on a row opens the row's "tt://thread/<id>".
//
// Rows removed by the model leave the table by their thread: a row whose path no longer shows
// that thread is not animated away; the table is drawn again instead.
//
// Main thread only. The model is the shared instance, which outlives every screen.
class HeaderController : public AppTableViewController
{
    Q_OBJECT

public:
    static inline const QString kUsageEvent = QStringLiteral("Conversation Header");
    static inline const QString kFeaturesURL = QStringLiteral("tt://features");
    static inline const QString kComposeURL = QStringLiteral("tt://compose/new");
    static constexpr int kBarSideWidth = 96;

    explicit HeaderController(QObject *parent = nullptr);
    ~HeaderController() override;

    BarButtonItem *editAndComposeContainer() const { return m_editAndComposeContainer; }
    BarButtonItem *leftContainer() const { return m_leftContainer; }
    // The bordered Compose button shown on the right (alone or beside Edit).
    BarButtonItem *composeButton() const { return m_composeButton; }
    BarButtonItem *featuresButton() const { return m_featuresButton; }
    BarButtonItem *onlineBuddiesButton() const { return m_onlineBuddiesButton; }

    void features();
    void onlineBuddies();
    void onComposeButton();
    void onEditButton() override;
    void onDoneButton() override;
    void openUrl(const QString &URL);

    virtual void themeDidChange();
    virtual void skinDidChange();

    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

    void modelDidUpdateObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidDeleteObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidEndUpdates(Model *model) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

    void createLeftNavigationItem();
    void createRightNavigationItem();
    // Whether the table shows the model's rows now (the screen is on show and its table is
    // the one in view).
    bool isShowingRows() const;
    // Gives every visible cell its background for its place in the section.
    void refreshCellBackgrounds();
    QColor navigationBarTint() const;
    int navigationBarHeight() const;

private:
    using RowHook = IndexPath (TableDataSource::*)(TableView *, const TableItemPtr &,
                                                   const IndexPath &);

    static void trackUsage(const QString &value);
    // The row a change of `model` at `atIndexPath` touches, as the data source's `hook` answers
    // it (an invalid path when it answers none); nothing when the change is not this screen's
    // to show, and nothing after a refresh when the table is not showing the model's rows.
    std::optional<IndexPath> changedRow(Model *model, RowHook hook, const TableItemPtr &object,
                                        const IndexPath &atIndexPath);
    // The table row that shows the thread of `object`, checked against the visible cells;
    // invalid when the path does not show it and no visible cell does.
    IndexPath rowShowingThread(const TableItemPtr &object, const IndexPath &path) const;

    QPointer<BarButtonItem> m_editAndComposeContainer;
    QPointer<BarButtonItem> m_leftContainer;
    QPointer<BarButtonItem> m_composeButton;
    QPointer<BarButtonItem> m_featuresButton;
    QPointer<BarButtonItem> m_onlineBuddiesButton;
    bool m_prevShowPicturesInHeaderView = false;
    bool m_prevShowEmoticons = false;
};
