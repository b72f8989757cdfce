/*
 * Builds table rows from a map of country codes to dialing codes, keeping the current search text
 * as its filter. Loading, searching and the factory all go through reloadRows, which rebuilds the
 * sections and items from nothing. The map itself is not changed by a search, so clearing the text
 * brings all nameable countries back. The texts and image for an empty table also depend on
 * whether a search is active.
 */
#include "DialingCodeHelperDataSource.h"

#include "CountryCell.h"

#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/text/Countries.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/ModelDelegate.h"
#include "platform/ui/tables/SectionGrouping.h"
#include "platform/ui/tables/TableView.h"

using namespace Qt::StringLiterals;

std::shared_ptr<DialingCodeHelperDataSource>
DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(
    const QVariantMap &dialingCodes)
{
    // The constructor only stores the map, so the rows are built here, once the object is
    // complete.
    auto dataSource = std::make_shared<DialingCodeHelperDataSource>(dialingCodes);
    dataSource->reloadRows();
    return dataSource;
}

DialingCodeHelperDataSource::DialingCodeHelperDataSource(QVariantMap dialingCodes)
    : m_dialingCodeList(std::move(dialingCodes))
{}

void DialingCodeHelperDataSource::search(const QString &text)
{
    // The same text again neither rebuilds the rows nor tells the delegates.
    if (text == m_searchText)
        return;
    m_searchText = text;
    reloadRows();
    // The delegates are told after the rebuild, so they read the new rows.
    for (ModelDelegate *delegate : delegates())
        delegate->modelDidChange(this);
}

void DialingCodeHelperDataSource::tableViewDidLoadModel(TableView *tableView)
{
    Q_UNUSED(tableView)
    reloadRows();
}

void DialingCodeHelperDataSource::reloadRows()
{
    // Both lists are emptied together because appendTo adds to them below; otherwise each reload
    // would repeat the sections and rows.
    m_items.clear();
    m_sections.clear();
    const Countries countries;
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    // The text is lower-cased but not trimmed. Spaces alone count as no search and keep every
    // named country, while a space next to letters must occur in the name.
    const QString filter = m_searchText.toLower();
    SectionGrouping sections;
    // A map's own order is the codes' order, the same at every launch.
    for (auto it = m_dialingCodeList.constBegin(); it != m_dialingCodeList.constEnd(); ++it) {
        // A code without a known name gets no row, as there would be nothing to show or file it
        // under.
        const QString name = countries.countryNameForCode(it.key());
        if (name.isEmpty())
            continue;
        if (hasSearchText() && !name.toLower().contains(filter))
            continue;
        const QString code = it.value().toString();
        // For the name "France" and the code "33" the row reads "France - 33" and its recipient
        // gets the number "+33".
        auto item = CustomPickerTableItem::itemWithText(u"%1 - %2"_s.arg(name, code), 0);
        auto recipient = Recipient::recipientWithPhoneNumber(u"+"_s + code, texting);
        recipient->setManualEntry(true);
        RecipientItem::setRecipient(*item, recipient);
        // A name may begin with an accented letter or a character outside the 16-bit range.
        sections.add(SectionGrouping::firstWholeCharacter(name), item);
    }
    // Only the sections are sorted. Inside one, rows stay in code order: with English names, CH,
    // ES and SE give Switzerland, Spain, Sweden under S.
    sections.sort(SectionGrouping::Order::CaseFolded);
    sections.appendTo(m_sections, m_items);
}

TableCellClass DialingCodeHelperDataSource::cellClassForObject(TableView *tableView,
                                                               const TableItemPtr &object)
{
    // The cell is chosen by the item's type; objects that are not image items keep the base
    // class's choice.
    if (dynamic_cast<const TableImageItem *>(object.get()))
        return TableCellClass::of<CountryCell>();
    return CustomPickerDataSource::cellClassForObject(tableView, object);
}

QStringList DialingCodeHelperDataSource::sectionIndexTitlesForTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    return lettersForSectionsWithSearch(true);
}

QString DialingCodeHelperDataSource::titleForEmpty()
{
    // A search without matches gives no title here, so the list is not described as having no
    // dialing codes.
    return hasSearchText() ? QString()
                           : Localizer::localizedString(u"no_dialing_codes_available"_s);
}

QString DialingCodeHelperDataSource::subtitleForEmpty()
{
    return hasSearchText() ? QString()
                           : Localizer::localizedString(u"no_dialing_codes_available_subtitle"_s);
}

QImage DialingCodeHelperDataSource::imageForEmpty()
{
    return hasSearchText() ? QImage() : HiResImage::imageNamed(u"noContacts.png"_s);
}

QString DialingCodeHelperDataSource::titleForNoData()
{
    return Localizer::localizedString(u"No names found"_s);
}

QString DialingCodeHelperDataSource::titleForLoading(bool reloading)
{
    Q_UNUSED(reloading)
    return Localizer::localizedString(u"Searching..."_s);
}
