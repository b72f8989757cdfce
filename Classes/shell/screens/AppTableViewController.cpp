/*
 * Keeps an Edit and a Done button and an optional background picture for table screens. Button
 * presses go to the virtual onEditButton() and onDoneButton(). The picture view is made on the
 * first setBackgroundImage() after each loadView(), and adjustToBounds() fits it and the table
 * header to the current size before each appearance and during rotation.
 */
#include "AppTableViewController.h"

#include "Classes/shell/styles/Themer.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/BarButtonItem.h"

AppTableViewController::AppTableViewController(TableView::Style style, QObject *parent)
    : TableViewController(style, parent)
{
    refreshButtons();
}

void AppTableViewController::refreshButtons()
{
    // Deletion is deferred, so a refresh may run inside a button's own triggered signal. Pointers
    // taken earlier from editBarButton() or doneBarButton() go stale, so the caller must fetch the
    // new pair.
    if (m_editButton)
        m_editButton->deleteLater();
    if (m_doneButton)
        m_doneButton->deleteLater();
    m_editButton = new BarButtonItem(Localizer::localizedString(QStringLiteral("Edit")),
                                     BarButtonItem::Style::Bordered, this);
    // The virtual is looked up at press time, so a subclass's override runs although the first
    // connection is made in this base constructor.
    connect(m_editButton, &BarButtonItem::triggered, this, [this] { onEditButton(); });
    m_doneButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Done, this);
    connect(m_doneButton, &BarButtonItem::triggered, this, [this] { onDoneButton(); });
}

QImage AppTableViewController::backgroundImage() const
{
    return m_backgroundImageView ? m_backgroundImageView->image() : QImage();
}

void AppTableViewController::setBackgroundImage(const QImage &image)
{
    // Later calls swap only the image; the view keeps its geometry and its place in the stack.
    if (m_backgroundImageView) {
        m_backgroundImageView->setImage(image);
        return;
    }
    QWidget *root = view();
    m_backgroundImageView = new URLImageView(root);
    m_backgroundImageView->setGeometry(
        Themer::backgroundRectFromBounds(QRectF(root->rect())).toRect());
    m_backgroundImageView->setImage(image);
    m_backgroundImageView->show();
    // A new child widget starts on top of its siblings and would cover the table.
    m_backgroundImageView->lower();
}

void AppTableViewController::loadView()
{
    // The picture belongs to the old view; the next setBackgroundImage makes one in the new one.
    m_backgroundImageView = nullptr;
    TableViewController::loadView();
}

void AppTableViewController::adjustToBounds()
{
    TableView *table = tableView();
    // The header follows the table's width only; its height stays as the subclass set it.
    if (QWidget *header = table->tableHeaderView())
        header->resize(table->width(), header->height());
    if (m_backgroundImageView)
        m_backgroundImageView->setGeometry(
            Themer::backgroundRectFromBounds(QRectF(view()->rect())).toRect());
}

void AppTableViewController::viewWillAppear(bool animated)
{
    adjustToBounds();
    TableViewController::viewWillAppear(animated);
}

void AppTableViewController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                       double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    adjustToBounds();
}

bool AppTableViewController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    // The framework's orientations: every one on a tablet, all but upside down on a phone.
    return Device::current().isPad() || orientation != Orientation::PortraitUpsideDown;
}
