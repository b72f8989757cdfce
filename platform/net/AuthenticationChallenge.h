#pragma once

#include <QString>

// A server's request for credentials (HTTP authentication) while a request loads. The delegate
// answers it during the callback with useCredential(); a challenge left unanswered ends the load
// with NetworkError::UserAuthenticationRequired. Server trust is not a challenge here: the TLS
// layer checks certificates itself, and an untrusted one fails the load.
class AuthenticationChallenge
{
public:
    AuthenticationChallenge(const QString &host, const QString &realm, int previousFailureCount);

    QString host() const { return m_host; }
    QString realm() const { return m_realm; }
    // How many times this request has already been challenged (credentials that were refused).
    int previousFailureCount() const { return m_previousFailureCount; }

    void useCredential(const QString &user, const QString &password);
    bool hasCredential() const { return m_hasCredential; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    QString m_host;
    QString m_realm;
    int m_previousFailureCount = 0;
    bool m_hasCredential = false;
    QString m_user;
    QString m_password;
};
