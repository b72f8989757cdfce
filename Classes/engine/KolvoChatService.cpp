/*
 * Builds a phone-number service from a fixed dictionary, marks it ready without connecting, and
 * reduces numbers to digits with a prefix that depends on how they were typed.
 */
#include "KolvoChatService.h"

#include "Classes/shell/text/KolvoAdditions.h"

const QString KolvoChatService::kArchiveClassName = QStringLiteral("KolvoChatService");

QVariantMap KolvoChatService::builtInServiceObject()
{
    return {{QStringLiteral("authentication_mode"), QStringLiteral("Standard")},
            {QStringLiteral("id"), QStringLiteral("0")},
            {QStringLiteral("name"), QStringLiteral("Kolvo SMS")},
            {QStringLiteral("dogear_url"), QStringLiteral("bundle://dogear-kolvo.png")}};
}

std::shared_ptr<KolvoChatService> KolvoChatService::chatService()
{
    auto service = create<KolvoChatService>(builtInServiceObject());
    service->setIsReady(true);
    return service;
}

KolvoChatService::KolvoChatService(const QVariantMap &serviceObject) : ChatService(serviceObject)
{}

// The tests run from most to least explicit. "+44 20 7946 0958" keeps its plus and becomes
// "+442079460958", while "+1 212 555 0123" falls through to plain "12125550123".
QString KolvoChatService::normalizedPhoneNumber(const QString &number) const
{
    const QString digits = KolvoAdditions::digitsOnly(number);
    if (number.startsWith(u'+') && !number.startsWith(QStringLiteral("+1")))
        return u'+' + digits;
    // Longer numbers without a leading 1, and those starting with "00", count as complete:
    // "442079460958" stays as it is and gets no 1 in front.
    if ((digits.size() > 10 && !digits.startsWith(u'1')) || digits.startsWith(QStringLiteral("00")))
        return digits;
    if (KolvoAdditions::isNorthAmericanPhoneNumber(digits) && !digits.startsWith(u'1'))
        return u'1' + digits;
    return digits;
}

bool KolvoChatService::isAvailable(const QString & /*destination*/) const
{
    return true;
}
