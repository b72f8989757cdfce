/*
 * Turns a person into a JSON object and back, and gives people a composite name and a sort order.
 * Writing and reading share one set of keys and go through paired helpers for texts, whole numbers
 * and lists of labelled values, with overloads for plain text and address maps. Reading is all or
 * nothing: a helper answers false at the first malformed part and fromJson then answers nothing,
 * so a half-read person does not get out.
 */
#include "AddressBookPerson.h"

#include <limits>

#include <QCollator>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>

namespace {

// These keys are the file format. After a rename, existing entries lose an optional value
// silently, because a missing key reads as absent; without recordId, value or identifier the entry
// is refused.
const QString kRecordId = QStringLiteral("recordId");
const QString kFirstName = QStringLiteral("firstName");
const QString kLastName = QStringLiteral("lastName");
const QString kOrganization = QStringLiteral("organization");
const QString kPhones = QStringLiteral("phones");
const QString kEmails = QStringLiteral("emails");
const QString kAddresses = QStringLiteral("addresses");
const QString kUrls = QStringLiteral("urls");
const QString kImage = QStringLiteral("image");
const QString kModificationDate = QStringLiteral("modificationDate");
const QString kLabel = QStringLiteral("label");
const QString kValue = QStringLiteral("value");
const QString kIdentifier = QStringLiteral("identifier");

// A null text is left out of the file, so that it reads back null rather than empty.
void insertText(QJsonObject &object, const QString &key, const QString &text)
{
    if (!text.isNull())
        object.insert(key, text);
}

// A missing key reads as null; a value of another type makes the entry malformed.
bool readText(const QJsonObject &object, const QString &key, QString *text)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        *text = QString();
        return true;
    }
    if (!value.isString())
        return false;
    *text = value.toString();
    return true;
}

// Accepts whole numbers in the int range only: 3.0 gives 3, while 3.5 is refused because int(3.5)
// is 3 and differs. The negated range test also turns away NaN, for which both comparisons are
// false.
bool readInteger(const QJsonValue &value, int *integer)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Range first: converting an out-of-range double to int is undefined.
    if (!(number >= double(std::numeric_limits<int>::min()) &&
          number <= double(std::numeric_limits<int>::max())) ||
        number != double(int(number)))
        return false;
    *integer = int(number);
    return true;
}

QJsonValue valueToJson(const QString &value)
{
    return value;
}

// Fields must be texts: another type would be written in its own JSON form, which valueFromJson
// refuses on the next read.
QJsonValue valueToJson(const QVariantMap &value)
{
    return QJsonObject::fromVariantMap(value);
}

bool valueFromJson(const QJsonValue &json, QString *value)
{
    if (!json.isString())
        return false;
    *value = json.toString();
    return true;
}

// Address fields are texts; anything else in the file is malformed.
bool valueFromJson(const QJsonValue &json, QVariantMap *value)
{
    if (!json.isObject())
        return false;
    const QJsonObject object = json.toObject();
    value->clear();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return false;
        value->insert(it.key(), it.value().toString());
    }
    return true;
}

// The valueToJson overload is picked by T, so a new value type needs its own valueToJson and
// valueFromJson pair.
template <typename T> QJsonArray multiValueToJson(const QList<AddressBookLabeledValue<T>> &values)
{
    QJsonArray array;
    for (const AddressBookLabeledValue<T> &entry : values) {
        QJsonObject object;
        insertText(object, kLabel, entry.label);
        object.insert(kValue, valueToJson(entry.value));
        object.insert(kIdentifier, entry.identifier);
        array.append(object);
    }
    return array;
}

template <typename T>
bool multiValueFromJson(const QJsonObject &person, const QString &key,
                        QList<AddressBookLabeledValue<T>> *values)
{
    values->clear();
    const QJsonValue json = person.value(key);
    // A missing list is an empty one, but an explicit null is not an array and is refused, unlike
    // a null text in readText.
    if (json.isUndefined())
        return true;
    if (!json.isArray())
        return false;
    for (const QJsonValue &item : json.toArray()) {
        if (!item.isObject())
            return false;
        const QJsonObject object = item.toObject();
        AddressBookLabeledValue<T> entry;
        if (!readText(object, kLabel, &entry.label) ||
            !valueFromJson(object.value(kValue), &entry.value) ||
            !readInteger(object.value(kIdentifier), &entry.identifier))
            return false;
        values->append(entry);
    }
    return true;
}

} // namespace

// Joining only the non-empty parts avoids stray blanks: a person with just the last name "Lee"
// gives "Lee", not " Lee".
QString AddressBookPerson::compositeName() const
{
    QStringList parts;
    if (!firstName.isEmpty())
        parts.append(firstName);
    if (!lastName.isEmpty())
        parts.append(lastName);
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    if (!organization.isEmpty())
        return organization;
    return QString();
}

// The first name decides only between equal last names, so Zoe Adams comes before Amy Baker. The
// organization plays no part; people without a last name compare as having an empty one.
int AddressBookPerson::compareByLastName(const QCollator &collator, const AddressBookPerson &a,
                                         const AddressBookPerson &b)
{
    const int byLast = collator.compare(a.lastName, b.lastName);
    if (byLast != 0)
        return byLast;
    return collator.compare(a.firstName, b.firstName);
}

int AddressBookPerson::compareByLastName(const AddressBookPerson &a, const AddressBookPerson &b)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return compareByLastName(collator, a, b);
}

// One collator serves the whole sort, where the public comparison would set one up for each pair.
// The test must stay strictly below 0, since answering true for equal names would break the
// ordering std::stable_sort requires.
void AddressBookPerson::sortByLastName(QList<AddressBookPerson> &people)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(people.begin(), people.end(),
                     [&](const AddressBookPerson &a, const AddressBookPerson &b) {
                         return compareByLastName(collator, a, b) < 0;
                     });
}

// The record id is written unchecked, so a person that still has id 0 gives an object that
// fromJson refuses.
QJsonObject AddressBookPerson::toJson() const
{
    QJsonObject object;
    object.insert(kRecordId, recordId);
    insertText(object, kFirstName, firstName);
    insertText(object, kLastName, lastName);
    insertText(object, kOrganization, organization);
    object.insert(kPhones, multiValueToJson(phones));
    object.insert(kEmails, multiValueToJson(emails));
    object.insert(kAddresses, multiValueToJson(addresses));
    object.insert(kUrls, multiValueToJson(urls));
    if (!imageData.isEmpty())
        object.insert(kImage, QString::fromLatin1(imageData.toBase64()));
    // An invalid date is left out and reads back as an invalid one. Milliseconds are kept so that
    // the stored time equals the one in memory to that precision.
    if (modificationDate.isValid())
        object.insert(kModificationDate, modificationDate.toUTC().toString(Qt::ISODateWithMs));
    return object;
}

std::optional<AddressBookPerson> AddressBookPerson::fromJson(const QJsonObject &object)
{
    AddressBookPerson person;
    if (!readInteger(object.value(kRecordId), &person.recordId) || person.recordId <= 0 ||
        person.recordId > kMaxRecordId)
        return std::nullopt;
    if (!readText(object, kFirstName, &person.firstName) ||
        !readText(object, kLastName, &person.lastName) ||
        !readText(object, kOrganization, &person.organization))
        return std::nullopt;
    if (!multiValueFromJson(object, kPhones, &person.phones) ||
        !multiValueFromJson(object, kEmails, &person.emails) ||
        !multiValueFromJson(object, kAddresses, &person.addresses) ||
        !multiValueFromJson(object, kUrls, &person.urls))
        return std::nullopt;

    QString image;
    if (!readText(object, kImage, &image))
        return std::nullopt;
    if (!image.isEmpty()) {
        // Strict decoding is asked for because the default skips characters outside the alphabet
        // and would give a damaged image instead of a failure.
        const auto decoded = QByteArray::fromBase64Encoding(
            image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        person.imageData = *decoded;
    }

    QString date;
    if (!readText(object, kModificationDate, &date))
        return std::nullopt;
    if (!date.isNull()) {
        // A time with an offset is brought to UTC, so 10:00+02:00 becomes 08:00. Text that does
        // not parse gives an invalid date, which refuses the person.
        person.modificationDate = QDateTime::fromString(date, Qt::ISODateWithMs).toUTC();
        if (!person.modificationDate.isValid())
            return std::nullopt;
    }
    return person;
}
