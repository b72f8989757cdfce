/*
 * Records the delegate's answer: the flag is kept apart from the texts, so an empty user or
 * password still counts as given.
 */
#include "AuthenticationChallenge.h"

AuthenticationChallenge::AuthenticationChallenge(const QString &host, const QString &realm,
                                                 int previousFailureCount)
    : m_host(host), m_realm(realm), m_previousFailureCount(previousFailureCount)
{}

void AuthenticationChallenge::useCredential(const QString &user, const QString &password)
{
    m_hasCredential = true;
    m_user = user;
    m_password = password;
}
