#include "DialingCodeHelperDataSource.h"

#include "CountryCell.h"

#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/text/Countries.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/ModelDelegate.h"
#include "platform/ui/tables/TableView.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

std::shared_ptr<DialingCodeHelperDataSource>
DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(
    const QVariantMap &dialingCodes)
{
    auto dataSource = std::make_shared<DialingCodeHelperDataSource>(dialingCodes);
    dataSource->reloadRows();
    return dataSource;
}

DialingCodeHelperDataSource::DialingCodeHelperDataSource(QVariantMap dialingCodes)
    : m_dialingCodeList(std::move(dialingCodes))
{}

void DialingCodeHelperDataSource::search(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    reloadRows();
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
    m_items.clear();
    m_sections.clear();
    const Countries countries;
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    const QString filter = m_searchText.toLower();
    QHash<QString, QList<TableItemPtr>> bySection;
    QStringList order;
    // A map's own order is the codes' order, the same at every launch.
    for (auto it = m_dialingCodeList.constBegin(); it != m_dialingCodeList.constEnd(); ++it) {
        const QString name = countries.countryNameForCode(it.key());
        if (name.isEmpty())
            continue;
        if (hasSearchText() && !name.toLower().contains(filter))
            continue;
        const QString code = it.value().toString();
        auto item = CustomPickerTableItem::itemWithText(u"%1 - %2"_s.arg(name, code), 0);
        auto recipient = Recipient::recipientWithPhoneNumber(u"+"_s + code, texting);
        recipient->setManualEntry(true);
        RecipientItem::setRecipient(*item, recipient);
        // A name may begin with an accented letter or a character outside the 16-bit range.
        const QString section = ContactPicker::firstWholeCharacter(name);
        if (!bySection.contains(section))
            order.append(section);
        bySection[section].append(item);
    }
    std::stable_sort(order.begin(), order.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const QString &section : std::as_const(order)) {
        m_sections.append(section);
        m_items.append(bySection.value(section));
    }
}

TableCellClass DialingCodeHelperDataSource::cellClassForObject(TableView *tableView,
                                                               const TableItemPtr &object)
{
    if (dynamic_cast<const TableImageItem *>(object.get()))
        return TableCellClass::of<CountryCell>();
    return CustomPickerDataSource::cellClassForObject(tableView, object);
}

QStringList DialingCodeHelperDataSource::sectionIndexTitlesForTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    QStringList letters{TableView::indexSearch()};
    for (const QString &title : std::as_const(m_sections)) {
        const QString letter = title.toUpper();
        if (!letter.isEmpty() && !letters.contains(letter))
            letters.append(letter);
    }
    return letters;
}

QString DialingCodeHelperDataSource::titleForEmpty()
{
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
