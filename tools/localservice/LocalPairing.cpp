// Pairing a device with an account: the auth token pushed to the asking device, registration
// with an existing number and password or with a free number, and the password reminder.

#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QJsonObject>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A random UUID as 36 characters, hyphens included.
QString randomToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Empty and repeated numbers are skipped, so the same number is not added to the list twice from
// here.
void LocalService::addFreeNumber(const QString &number)
{
    std::lock_guard lock(m_mutex);
    if (!number.isEmpty() && !m_freeNumbers.contains(number))
        m_freeNumbers.append(number);
}

// A later password replaces the earlier one. A number without an entry here cannot sign in through
// register_device, nor does it get a reminder.
void LocalService::setPassword(const QString &number, const QString &password)
{
    std::lock_guard lock(m_mutex);
    m_passwords.insert(number, password);
}

// Versions are compared as whole texts: refusing "2.1" does not refuse "2.1.0".
void LocalService::refuseClientVersion(const QString &version)
{
    std::lock_guard lock(m_mutex);
    m_refusedVersions.append(version);
}

// std::nullopt means the method is not one of the three handled here, and answer() goes on to
// authenticate the request. These three come before that step because the asking device may not
// have an account yet. The caller holds m_mutex.
std::optional<QByteArray> LocalService::answerPairing(const QString &method, const Fields &fields)
{
    using namespace LocalServiceXml;
    if (method != u"get_auth_token"_s && method != u"register_device"_s &&
        method != u"forgot_password"_s)
        return std::nullopt;
    if (m_refusedVersions.contains(fields.value(u"client_version"_s)))
        return errorDocument(u"VERSIONNOTSUPPORTED"_s,
                             u"A new version is available. Please update to continue."_s);

    if (method == u"get_auth_token"_s) {
        const QString device = fields.value(u"push_notification_token"_s);
        if (device.isEmpty())
            return errorDocument(u"missing_push_token"_s, u"No push token was given"_s);
        const QString authToken = randomToken();
        const QString publicToken = randomToken();
        // Remembered until register_device uses it up. A device that asks twice has two valid
        // tokens, and using one leaves the other valid.
        m_issuedAuthTokens.append(authToken);
        // The token itself goes only to the device that asked, by push.
        m_push->pushToToken(
            device, QJsonObject{{u"auth_token"_s, authToken}, {u"public_token"_s, publicToken}});
        return document(u"<public_token>%1</public_token>"_s.arg(escaped(publicToken)));
    }

    // Only the answer is produced here. The number needs both an account and a password, otherwise
    // it is reported as unknown.
    if (method == u"forgot_password"_s) {
        const QString number = fields.value(u"teravox_phone_number"_s);
        for (const Account &account : std::as_const(m_accounts)) {
            if (account.number == number && m_passwords.contains(number))
                return document(
                    u"<message>A reminder was sent to the e-mail address of %1.</message>"_s.arg(
                        escaped(number)));
        }
        return errorDocument(u"unknown_number"_s, u"No account has this number"_s);
    }

    // register_device: only a device holding an issued auth token may register, or a paired
    // device that signs in again to its own account (after accepting changed terms).
    const QString authToken = fields.value(u"auth_token"_s);
    const QString number = fields.value(u"teravox_phone_number"_s);
    // The account's current token counts only together with a password field. With account 100
    // holding token T, a request with T and a password gets as far as the password check, while T
    // without a password cannot be used to take a second number.
    const bool pairedToNumber =
        fields.contains(u"password"_s) &&
        std::any_of(m_accounts.cbegin(), m_accounts.cend(), [&](const Account &account) {
            return account.number == number && account.authToken == authToken;
        });
    // The empty token is turned away first, before it could be compared with anything.
    if (authToken.isEmpty() || (!m_issuedAuthTokens.contains(authToken) && !pairedToNumber))
        return errorDocument(u"invalid_auth_token"_s, u"Auth token is not valid"_s);
    const QString password = fields.value(u"password"_s);
    if (fields.contains(u"password"_s)) {
        for (Account &account : m_accounts) {
            if (account.number != number)
                continue;
            // Leaving the loop here gives a wrong password the same answer as an unknown number.
            if (!m_passwords.contains(number) || m_passwords.value(number) != password)
                break;
            // The account holds one token, so the device that was paired before fails
            // authenticate() from now on unless it sent this same token.
            account.authToken = authToken;
            m_issuedAuthTokens.removeAll(authToken);
            return document(
                u"<teravox_phone_number>%1</teravox_phone_number>"_s.arg(escaped(account.number)));
        }
        return errorDocument(u"invalid_password"_s, u"The number or password is not valid"_s);
    }
    // When no number is left the function returns before the auth token is struck off, so the
    // device can try again with the same one.
    const QString freeNumber = takeFreeNumber(fields.value(u"number_from_country"_s).trimmed());
    if (freeNumber.isNull())
        return errorDocument(u"no_numbers_available"_s, u"No number is free right now."_s);
    // The device id stays empty, which makes authenticate() skip its device check for this
    // account.
    Account account{freeNumber, authToken, QString()};
    m_accounts.append(account);
    // An issued token is good for one registration; from here on it is valid as the account's own
    // token.
    m_issuedAuthTokens.removeAll(authToken);
    keepRegistrationProfile(account.number, fields);
    return document(
        u"<teravox_phone_number>%1</teravox_phone_number>"_s.arg(escaped(account.number)));
}
