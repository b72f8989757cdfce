/*
 * Builds, compares and copies the items of a pack and turns them into archive fields and back.
 * Encoding and decoding go through the same key constants, so a field survives a save only while
 * both sides use the same key. The subclass writes and reads the two base fields as well as its
 * own country code.
 */
#include "QZProductItem.h"

#include "platform/foundation/ArchiveCoder.h"

const QString QZProductItem::kArchiveClassName = QStringLiteral("QZProductItem");
const QString LocNumberProductItem::kArchiveClassName = QStringLiteral("LocNumberProductItem");

namespace {

// These keys are part of the stored format: fields saved under an old key are not found after a
// rename.
const QString kItemNameKey = QStringLiteral("itemName");
const QString kItemPreviewUrlKey = QStringLiteral("itemPreviewUrl");
const QString kCountryCodeKey = QStringLiteral("countryCode");

} // namespace

QZProductItem::QZProductItem(const QString &itemName, const QString &previewUrl)
    : m_itemName(itemName), m_previewUrl(previewUrl)
{}

std::shared_ptr<QZProductItem> QZProductItem::initWithName(const QString &itemName,
                                                           const QString &previewUrl)
{
    return std::make_shared<QZProductItem>(itemName, previewUrl);
}

int QZProductItem::productItemCompare(const QZProductItem &other) const
{
    return QString::compare(m_itemName, other.m_itemName, Qt::CaseSensitive);
}

std::shared_ptr<QZProductItem> QZProductItem::copy() const
{
    return std::make_shared<QZProductItem>(*this);
}

void QZProductItem::encodeWithCoder(ArchiveCoder &coder) const
{
    coder.encodeString(m_itemName, kItemNameKey);
    coder.encodeString(m_previewUrl, kItemPreviewUrlKey);
}

ArchivablePtr QZProductItem::fromCoder(const ArchiveCoder &coder)
{
    return std::make_shared<QZProductItem>(coder.decodeStringForKey(kItemNameKey),
                                           coder.decodeStringForKey(kItemPreviewUrlKey));
}

std::shared_ptr<LocNumberProductItem> LocNumberProductItem::initWithName(const QString &itemName,
                                                                         const QString &previewUrl)
{
    return std::make_shared<LocNumberProductItem>(itemName, previewUrl);
}

std::shared_ptr<QZProductItem> LocNumberProductItem::copy() const
{
    // Overridden so that copying through a base pointer keeps the class and the country code; the
    // base version would make a plain item without it.
    return std::make_shared<LocNumberProductItem>(*this);
}

void LocNumberProductItem::encodeWithCoder(ArchiveCoder &coder) const
{
    QZProductItem::encodeWithCoder(coder);
    coder.encodeString(m_countryCode, kCountryCodeKey);
}

ArchivablePtr LocNumberProductItem::fromCoder(const ArchiveCoder &coder)
{
    auto item = std::make_shared<LocNumberProductItem>(
        coder.decodeStringForKey(kItemNameKey), coder.decodeStringForKey(kItemPreviewUrlKey));
    // The constructor takes only name and URL, so the country code is filled in afterwards.
    item->setCountryCode(coder.decodeStringForKey(kCountryCodeKey));
    return item;
}
