#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QImage>
#include <QPointer>

// The base of the inbox and thread screens: an Edit and a Done button for the subclass's
// navigation bar, and a background picture behind the table, framed as a theme background
// (Themer::backgroundRectFromBounds). The table screens turn with the device.
class AppTableViewController : public TableViewController
{
    Q_OBJECT

public:
    explicit AppTableViewController(TableView::Style style = TableView::Style::Plain,
                                    QObject *parent = nullptr);

    // Drops the two buttons and makes them anew (a theme change wants fresh ones).
    void refreshButtons();
    // The Edit button (the localized "Edit", bordered) and the system Done button; pressing them
    // calls onEditButton and onDoneButton.
    BarButtonItem *editBarButton() const { return m_editButton; }
    BarButtonItem *doneBarButton() const { return m_doneButton; }
    virtual void onEditButton() {}
    virtual void onDoneButton() {}

    // Made by the first setBackgroundImage of each loaded view; null before.
    URLImageView *backgroundImageView() const { return m_backgroundImageView; }
    QImage backgroundImage() const;
    void setBackgroundImage(const QImage &image);

    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void adjustToBounds();

    QPointer<URLImageView> m_backgroundImageView;
    QPointer<BarButtonItem> m_editButton;
    QPointer<BarButtonItem> m_doneButton;
};
