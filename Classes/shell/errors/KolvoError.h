#pragma once

#include <QString>
#include <QVariantMap>

struct NetworkError;

// An error as the application hands it around: a domain, an integer code and user info, whose
// localized-description entry is the text shown to the user. The application's own errors use
// the client name as their domain; errors of the URL loading system keep theirs
// ("NSURLErrorDomain") so that their codes read unchanged.
class KolvoError
{
public:
    static const QString kLocalizedDescriptionKey;

    // Domain the client name, user info {description} (nothing for a null description).
    KolvoError(int code, const QString &withDescription);
    KolvoError(const QString &domain, int code, const QVariantMap &userInfo);
    virtual ~KolvoError() = default;
    KolvoError(const KolvoError &) = default;
    KolvoError &operator=(const KolvoError &) = default;

    // A failed load of the URL loading system, with its domain, code and description.
    static KolvoError fromNetworkError(const NetworkError &error);

    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QVariantMap userInfo() const { return m_userInfo; }
    // Null when the user info has none.
    QString localizedDescription() const;

protected:
    QVariantMap &mutableUserInfo() { return m_userInfo; }

private:
    QString m_domain;
    int m_code = 0;
    QVariantMap m_userInfo;
};
