/*
 * Shows the dialing-code list and passes the user's choice on to a delegate. The constructor makes
 * the data source, and loadView adds the Cancel button and a search screen over that same source.
 * The picker makes itself the delegate of the search screen, so taps there come back through the
 * same interface that it uses towards its own owner. Both routes end in the owner's callbacks.
 */
#include "DialingCodeForCountryPicker.h"

#include "DialingCodeHelperDataSource.h"
#include "DialingCodePickerSearchController.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableView.h"

using namespace Qt::StringLiterals;

DialingCodeForCountryPicker *DialingCodeForCountryPicker::dialingCodeForCountryPickerWithDictionary(
    const QVariantMap &dialingCodes)
{
    return new DialingCodeForCountryPicker(dialingCodes);
}

DialingCodeForCountryPicker::DialingCodeForCountryPicker(const QVariantMap &dialingCodes,
                                                         QObject *parent)
    : TableViewController(TableView::Style::Plain, parent), m_dialingCodes(dialingCodes)
{
    setTitle(Localizer::localizedString(u"Dialing Codes"_s));
    // The factory fills the rows at once, so the source has its countries before the view is
    // loaded.
    setDataSource(
        DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(m_dialingCodes));
    setVariableHeightRows(true);
}

// Null when the current data source is of another type.
std::shared_ptr<DialingCodeHelperDataSource> DialingCodeForCountryPicker::helperDataSource() const
{
    return std::dynamic_pointer_cast<DialingCodeHelperDataSource>(dataSource());
}

void DialingCodeForCountryPicker::loadView()
{
    TableViewController::loadView();
    BarButtonItem *cancelItem = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, this);
    connect(cancelItem, &BarButtonItem::triggered, this, &DialingCodeForCountryPicker::cancel);
    navigationItem()->setRightBarButtonItem(cancelItem);

    auto *search = new DialingCodePickerSearchController(this);
    search->setDelegate(this);
    // Sharing the source means that a search filters the main list's rows as well, since the
    // filter text is kept in the source.
    search->setDataSource(dataSource());
    setSearchViewController(search);
    // The search bar belongs to the display controller, so it is fetched after the search screen
    // has been set.
    if (SearchDisplayController *display = searchDisplayController())
        tableView()->setTableHeaderView(display->searchBar());
    // The bar reads "Country Codes" while the screen's own title stays "Dialing Codes".
    navigationItem()->setTitle(Localizer::localizedString(u"Country Codes"_s));
}

void DialingCodeForCountryPicker::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

// Serves both the Cancel button and a cancel from the search results. The screen stays open until
// the delegate closes it, and without a delegate nothing happens.
void DialingCodeForCountryPicker::cancel()
{
    if (DialingCodeForCountryPickerDelegate *target = m_delegate.get())
        target->dialingCodeForCountryPickerDidCancel(this);
}

void DialingCodeForCountryPicker::didSelectObject(const TableItemPtr &object,
                                                  const IndexPath &atIndexPath)
{
    Q_UNUSED(atIndexPath)
    if (DialingCodeForCountryPickerDelegate *target = m_delegate.get())
        target->dialingCodeForCountryPickerDidSelectObject(this, object);
}

// A tap in the results arrives with the search screen as its picker. The owner gets this picker
// instead, so it can close or compare the one screen it knows.
void DialingCodeForCountryPicker::dialingCodeForCountryPickerDidSelectObject(
    ViewController *picker, const TableItemPtr &object)
{
    Q_UNUSED(picker)
    if (DialingCodeForCountryPickerDelegate *target = m_delegate.get())
        target->dialingCodeForCountryPickerDidSelectObject(this, object);
}

void DialingCodeForCountryPicker::dialingCodeForCountryPickerDidCancel(ViewController *picker)
{
    Q_UNUSED(picker)
    cancel();
}
