/*
 * Builds errors from the application's own codes or from failed network loads, keeping the
 * description as a user-info entry.
 */
#include "KolvoError.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/net/NetworkError.h"

const QString KolvoError::kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");

// The domain is read from the settings once, at construction, and later changes do not reach it.
KolvoError::KolvoError(int code, const QString &withDescription)
    : m_domain(Settings::sharedInstance().clientName()), m_code(code)
{
    // An empty but non-null text is still stored, whereas fromNetworkError() leaves out empty ones
    // too.
    if (!withDescription.isNull())
        m_userInfo.insert(kLocalizedDescriptionKey, withDescription);
}

KolvoError::KolvoError(const QString &domain, int code, const QVariantMap &userInfo)
    : m_domain(domain), m_code(code), m_userInfo(userInfo)
{}

KolvoError KolvoError::fromNetworkError(const NetworkError &error)
{
    QVariantMap userInfo;
    if (!error.localizedDescription.isEmpty())
        userInfo.insert(kLocalizedDescriptionKey, error.localizedDescription);
    return KolvoError(error.domain, error.code, userInfo);
}

QString KolvoError::localizedDescription() const
{
    const auto found = m_userInfo.constFind(kLocalizedDescriptionKey);
    return found == m_userInfo.constEnd() ? QString() : found->toString();
}
