// The settings and profile methods of the local service: the server-decided configuration, the
// settings upload, the log upload and the profile fetch, from the state each account stored.

#include "tools/localservice/LocalService.h"

using namespace Qt::StringLiterals;

namespace {

using Profile = QMap<QString, QString>;

// The dialing codes the service knows, by ISO country code.
const std::pair<const char *, const char *> kDialingCodes[] = {
    {"US", "1"}, {"CA", "1"}, {"GB", "44"}, {"DE", "49"}, {"FR", "33"}, {"RO", "40"},
};

// The keys of the profile text and the names the profile fetch answers with.
const std::pair<const char *, const char *> kUserDataNames[] = {
    {"Birthdate", "birth_date"}, {"Gender", "gender"},   {"FirstName", "first_name"},
    {"LastName", "last_name"},   {"Country", "country"}, {"Zipcode", "zip_code"},
};

// What the profile fetch answers, in this order.
const char *const kProfileNames[] = {
    "first_name",     "last_name",    "gender",     "country",          "zip_code",
    "preferred_unit", "preview_mode", "is_away",    "away_message_key", "away_message_text",
    "away_duration",  "away_until",   "birth_date", "email_address",
};

// Only the text is escaped: the name goes into both tags as it stands, so pass a plain tag name.
// Both values are filled in by a single arg() call, so a "%1" or "%2" inside the text stays as
// written.
QString element(const QString &name, const QString &text)
{
    return u"<%1>%2</%1>"_s.arg(name, LocalServiceXml::escaped(text));
}

// The single-quoted pairs of a profile text ("{'FirstName':'Ann', ...}"): a backslash takes the
// next character as it is, so "\'" is a quote and "\\" a backslash. A text that is not of that
// form gives what could be read before the fault.
QMap<QString, QString> parseUserData(const QString &text)
{
    // Every closed quoted string is collected first, in order, and paired by position afterwards.
    // Colons, commas and braces outside the quotes are skipped without being checked.
    QStringList quoted;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != u'\'') {
            ++i;
            continue;
        }
        QString value;
        bool closed = false;
        for (++i; i < text.size(); ++i) {
            // A backslash that is the very last character has nothing to take and is kept as text,
            // but the string it stands in is then unclosed and dropped below.
            if (text.at(i) == u'\\' && i + 1 < text.size()) {
                value += text.at(i + 1);
                ++i;
            } else if (text.at(i) == u'\'') {
                closed = true;
                // Steps past the closing quote; otherwise the outer loop would take it as the
                // opening quote of the next string.
                ++i;
                break;
            } else {
                value += text.at(i);
            }
        }
        // An unclosed string ends the reading: "{'FirstName':'Ann','Gender" keeps "FirstName" and
        // "Ann" and so gives one pair.
        if (!closed)
            break;
        quoted.append(value);
    }
    QMap<QString, QString> pairs;
    // Strings 0 and 1 make the first pair, 2 and 3 the second. A last string without a partner is
    // left out, and of two pairs with the same key the later one wins.
    for (qsizetype k = 0; k + 1 < quoted.size(); k += 2)
        pairs.insert(quoted.at(k), quoted.at(k + 1));
    return pairs;
}

// Only the exact text "1" counts as true; an empty text and even "true" give "false".
QString trueOrFalse(const QString &flag)
{
    return flag == u"1"_s ? u"true"_s : u"false"_s;
}

} // namespace

// Returns a copy made under the lock, so the caller can read it while requests change the stored
// one. An unknown number gives an empty map and adds no entry.
QMap<QString, QString> LocalService::storedProfile(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_profiles.value(number);
}

// Lets the other sources of the class use the parser, which is local to this one;
// keepRegistrationProfile reads a registration's "user_data" through it.
QMap<QString, QString> LocalService::userDataPairs(const QString &text)
{
    return parseUserData(text);
}

// Builds the answer as one string of elements in a fixed order. It takes no lock itself, although
// it reads members that setTermsStale, setAboutText and setShareTemplate change under m_mutex.
QByteArray LocalService::initializeSettings(const Account &account, const Fields &fields)
{
    QString inner = element(u"number_from_country_list"_s, numberFromCountryFor(account));
    // A device without an account has an empty number and is not told that the terms are stale,
    // even if the list held an empty entry.
    const bool stale = !account.number.isEmpty() && m_staleTerms.contains(account.number);
    inner += element(u"is_TC_stale"_s, stale ? u"true"_s : u"false"_s);
    inner += element(u"teravox_contact_image"_s, u"bundle://contact-logo-50x50@2x.png"_s);
    inner += element(u"teravox_contact_phone_number"_s, u"+15550000000"_s);
    inner += element(u"twitter_contact_image"_s, u"bundle://twitter-logo-50x50@2x.png"_s);
    inner += element(u"twitter_contact_phone_number"_s, u"+40404"_s);
    inner += element(u"ad_networks"_s, m_adNetworks);
    inner += element(u"blacklisted_contacts"_s, blacklistSetting(account));
    inner += element(u"location_distance"_s, u"500"_s);
    inner += element(u"location_timer"_s, u"300"_s);
    // Usage events would go to the analytics service: the local service keeps them off.
    inner += element(u"in_app_tracking"_s, u"false"_s);
    // The codes are sent only when asked for with "1". Each country is followed directly by its
    // code, as in <country>GB</country><dial_code>44</dial_code>; nothing but this order ties the
    // two together, so keep them adjacent.
    if (fields.value(u"get_dialing_codes"_s) == u"1"_s) {
        inner += u"<countries>"_s;
        for (const auto &[country, code] : kDialingCodes) {
            inner += element(u"country"_s, QString::fromLatin1(country));
            inner += element(u"dial_code"_s, QString::fromLatin1(code));
        }
        inner += u"</countries>"_s;
    }
    // The store part is finished markup and is appended as it is; element() would escape its tags
    // into text.
    inner += storeProductsElement();
    inner += u"<data name=\"ServiceName\"><value>Kolvo local service</value></data>"
             "<data name=\"SupportAddress\"><value>support@localhost</value></data>"_s;
    inner += awayMessagesElement();
    inner += shareTemplatesElements();
    inner += aboutTextData();
    inner += interstitialsData();
    return LocalServiceXml::document(inner);
}

// Merges an upload into the stored profile: what the request leaves out keeps its old value. The
// profile is filled from "user_data" first and then from the separate fields.
QByteArray LocalService::updateSettings(const Account &account, const Fields &fields)
{
    // The first upload of an account creates its profile here. The reference stays usable across
    // recordTermsAcceptance because that changes m_termsAccepted and m_staleTerms, not m_profiles.
    Profile &profile = m_profiles[account.number];
    const QMap<QString, QString> userData = parseUserData(fields.value(u"user_data"_s));
    // The acceptance date is not among kUserDataNames, so the loop below would pass over it; this
    // call is what stores it and ends the stale state.
    recordTermsAcceptance(account.number, userData);
    for (const auto &[key, name] : kUserDataNames) {
        const auto found = userData.constFind(QString::fromLatin1(key));
        // A key that is present with an empty value overwrites the old one, and getUserData then
        // leaves that name out.
        if (found != userData.constEnd())
            profile.insert(QString::fromLatin1(name), *found);
    }
    // The field of the request, then the name it is stored under. They differ only for
    // "away_message", which is kept as "away_message_text", the name getUserData looks for.
    static const std::pair<const char *, const char *> kPlain[] = {
        {"preferred_unit", "preferred_unit"},
        {"away_duration", "away_duration"},
        {"away_message", "away_message_text"},
        {"away_message_key", "away_message_key"},
        {"email_address", "email_address"},
        {"sound", "sound"},
        {"signature", "signature"},
        {"play_sounds", "play_sounds"},
        {"unread_message_count", "unread_message_count"},
    };
    for (const auto &[field, name] : kPlain) {
        // Tests for presence, not for content: an absent field changes nothing, while an empty one
        // clears what was stored.
        if (fields.contains(QString::fromLatin1(field)))
            profile.insert(QString::fromLatin1(name), fields.value(QString::fromLatin1(field)));
    }
    // Without this check an upload that does not mention "is_away" would store "false" and end an
    // away state.
    if (fields.contains(u"is_away"_s))
        profile.insert(u"is_away"_s, trueOrFalse(fields.value(u"is_away"_s)));
    if (fields.contains(u"preview_mode"_s))
        profile.insert(u"preview_mode"_s, trueOrFalse(fields.value(u"preview_mode"_s)));

    // The echoes confirm what the client holds as pending.
    QString inner;
    for (const QString &name : {u"sound"_s, u"signature"_s, u"email_address"_s}) {
        if (fields.contains(name))
            inner += element(name, fields.value(name));
    }
    return LocalServiceXml::document(inner);
}

// Keeps just the latest upload of each account. Unlike updateSettings it writes all three names
// every time, so a field missing from the request replaces the earlier value with an empty one.
QByteArray LocalService::logData(const Account &account, const Fields &fields)
{
    Profile &log = m_logs[account.number];
    for (const QString &name : {u"email_address"_s, u"qz_data"_s, u"user_data"_s})
        log.insert(name, fields.value(name));
    return LocalServiceXml::document(QString());
}

// An account with nothing stored gets a document without elements, not an error. Names such as
// "sound" and "signature" are stored by updateSettings but are not in kProfileNames and so are not
// sent.
QByteArray LocalService::getUserData(const Account &account)
{
    const Profile profile = m_profiles.value(account.number);
    QString inner;
    for (const char *name : kProfileNames) {
        const QString value = profile.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            inner += element(QString::fromLatin1(name), value);
    }
    return LocalServiceXml::document(inner);
}
