#pragma once

#include "platform/foundation/Archivable.h"

#include <QString>

#include <memory>

// One item of a content pack: a theme (name and preview image URL), a sound (display name and
// the file name the sound list plays) or, as LocNumberProductItem, a local number's country.
// Plain values, not locked: an item is built on one thread and, once a product holds it, only
// read (products keep their own copies behind const pointers).
class QZProductItem : public Archivable
{
public:
    static const QString kArchiveClassName;

    QZProductItem() = default;
    QZProductItem(const QString &itemName, const QString &previewUrl);
    static std::shared_ptr<QZProductItem> initWithName(const QString &itemName,
                                                       const QString &previewUrl);

    QString itemName() const { return m_itemName; }
    void setItemName(const QString &itemName) { m_itemName = itemName; }
    QString previewUrl() const { return m_previewUrl; }
    void setPreviewUrl(const QString &previewUrl) { m_previewUrl = previewUrl; }

    // Orders by name, in plain character order: <0, 0 or >0.
    int productItemCompare(const QZProductItem &other) const;

    // A new item of the same class with the same values.
    virtual std::shared_ptr<QZProductItem> copy() const;

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override;
    // Builds an item from its archived fields (the archive's class table).
    static ArchivablePtr fromCoder(const ArchiveCoder &coder);

private:
    QString m_itemName;
    QString m_previewUrl;
};

// A local-number pack's item: its name and country code are both the country.
class LocNumberProductItem : public QZProductItem
{
public:
    static const QString kArchiveClassName;

    using QZProductItem::QZProductItem;
    static std::shared_ptr<LocNumberProductItem> initWithName(const QString &itemName,
                                                              const QString &previewUrl);

    QString countryCode() const { return m_countryCode; }
    void setCountryCode(const QString &countryCode) { m_countryCode = countryCode; }

    std::shared_ptr<QZProductItem> copy() const override;

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override;
    static ArchivablePtr fromCoder(const ArchiveCoder &coder);

private:
    QString m_countryCode;
};
