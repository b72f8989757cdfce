// Signing up and the terms of use: free numbers by country, the countries offered for a new
// number, the profile a registration brings, and terms that changed until the account accepts
// them again.

#include "tools/localservice/LocalService.h"

using namespace Qt::StringLiterals;

namespace {

// The keys of a registration's profile text and the names the profile fetch answers with.
const std::pair<const char *, const char *> kRegistrationProfileNames[] = {
    {"Birthdate", "birth_date"}, {"Gender", "gender"},   {"FirstName", "first_name"},
    {"LastName", "last_name"},   {"Country", "country"}, {"Zipcode", "zip_code"},
};

} // namespace

void LocalService::addFreeNumber(const QString &number, const QString &country)
{
    // Runs before the lock is taken here; keep this order, since a lock taken inside the other
    // overload would otherwise meet one already held.
    addFreeNumber(number);
    std::lock_guard lock(m_mutex);
    // The country is stored trimmed and in capitals, so " gb " becomes "GB". A blank one leaves no
    // entry, and takeFreeNumber then goes by the number's prefix.
    if (!number.isEmpty() && !country.trimmed().isEmpty())
        m_freeNumberCountries.insert(number, country.trimmed().toUpper());
}

// An empty number sets the countries for devices without an account, because numberFromCountryFor
// looks up the same empty key for them. The codes are kept as one text, such as "US,GB".
void LocalService::setNumberFromCountry(const QString &number, const QString &codes)
{
    std::lock_guard lock(m_mutex);
    m_numberFromCountry.insert(number, codes);
}

void LocalService::setTermsStale(const QString &number, bool stale)
{
    std::lock_guard lock(m_mutex);
    // Removing first keeps at most one entry for each number, however often it is marked stale.
    m_staleTerms.removeAll(number);
    if (stale)
        m_staleTerms.append(number);
}

bool LocalService::termsStale(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_staleTerms.contains(number);
}

QString LocalService::termsAcceptDate(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_termsAccepted.value(number);
}

// The configured codes come first, then the country of the account's profile, then "US". Searching
// for the entry, instead of testing its text, lets an empty configured value win over the profile.
QString LocalService::numberFromCountryFor(const Account &account) const
{
    const auto configured = m_numberFromCountry.constFind(account.number);
    if (configured != m_numberFromCountry.constEnd())
        return *configured;
    const QString country = m_profiles.value(account.number).value(u"country"_s);
    return country.isEmpty() ? u"US"_s : country;
}

// Hands out the first number in list order that fits and takes it off the list, so a later call
// cannot give it again. An empty country accepts any number; an empty result means that none fits.
QString LocalService::takeFreeNumber(const QString &country)
{
    for (qsizetype i = 0; i < m_freeNumbers.size(); ++i) {
        // A copy, not a reference: the number is still needed after its list entry is removed.
        const QString number = m_freeNumbers.at(i);
        QString numberCountry = m_freeNumberCountries.value(number);
        // Canada shares the code 1, so a Canadian number must be added with its country or it
        // counts as "US". A number with neither a country nor "+1" can be had only by asking for
        // no country.
        if (numberCountry.isEmpty() && number.startsWith(u"+1"_s))
            numberCountry = u"US"_s;
        if (country.isEmpty() || numberCountry.compare(country, Qt::CaseInsensitive) == 0) {
            m_freeNumbers.removeAt(i);
            m_freeNumberCountries.remove(number);
            return number;
        }
    }
    return {};
}

// Adds to a profile that may already exist and leaves names the registration does not mention. As
// in updateSettings, a "user_data" key with an empty value overwrites, whereas an empty email
// address or number country below is ignored.
void LocalService::keepRegistrationProfile(const QString &number, const Fields &fields)
{
    QMap<QString, QString> &profile = m_profiles[number];
    const QMap<QString, QString> userData = userDataPairs(fields.value(u"user_data"_s));
    for (const auto &[key, name] : kRegistrationProfileNames) {
        const auto found = userData.constFind(QString::fromLatin1(key));
        if (found != userData.constEnd())
            profile.insert(QString::fromLatin1(name), *found);
    }
    if (const QString email = fields.value(u"email_address"_s); !email.isEmpty())
        profile.insert(u"email_address"_s, email);
    if (const QString country = fields.value(u"number_from_country"_s); !country.isEmpty())
        profile.insert(u"number_from_country"_s, country);
}

// Only a date that is not empty counts as acceptance; it is kept as the text received, without
// being parsed. Storing it also ends the stale mark, so the next initializeSettings says "false"
// for "is_TC_stale".
void LocalService::recordTermsAcceptance(const QString &number,
                                         const QMap<QString, QString> &userData)
{
    const QString accepted = userData.value(u"TermsAndConditionsAcceptDate"_s);
    if (accepted.isEmpty())
        return;
    m_termsAccepted.insert(number, accepted);
    m_staleTerms.removeAll(number);
}
