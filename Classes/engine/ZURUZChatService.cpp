/*
 * Supplies the built-in chat service and turns typed phone numbers into the form the service uses.
 * Normalisation takes the first rule that fits: a leading plus is kept, a long number or one
 * starting with 00 stays as bare digits, then the local dialing code from the settings is put in
 * front, and failing that the North American 1 is considered.
 */
#include "ZURUZChatService.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"

const QString ZURUZChatService::kArchiveClassName = QStringLiteral("ZURUZChatService");

QVariantMap ZURUZChatService::builtInServiceObject()
{
    return {{QStringLiteral("authentication_mode"), QStringLiteral("Custom")},
            {QStringLiteral("id"), QStringLiteral("0")},
            {QStringLiteral("name"), QStringLiteral("ZURUZ")},
            {QStringLiteral("dogear_url"), QStringLiteral("bundle://dogear-kolvo.png")},
            {QStringLiteral("select_mode"), QStringLiteral("Multi")}};
}

std::shared_ptr<ZURUZChatService> ZURUZChatService::chatService()
{
    auto service = create<ZURUZChatService>(builtInServiceObject());
    service->setIsReady(true);
    return service;
}

ZURUZChatService::ZURUZChatService(const QVariantMap &serviceObject) : ChatService(serviceObject)
{}

QString ZURUZChatService::normalizedPhoneNumber(const QString &number) const
{
    const QString digits = KolvoAdditions::digitsOnly(number);
    // Tests the number as typed, because the plus is not among the digits.
    if (number.startsWith(u'+'))
        return u'+' + digits;
    if (digits.size() > 10 || digits.startsWith(QStringLiteral("00")))
        return digits;
    const Settings &settings = Settings::sharedInstance();
    const QString code = settings.localDialingCode();
    // The zeros in front of a national number go before the code is added: with code 44, the
    // digits 07700900 become +447700900.
    if (!settings.country().isEmpty() && settings.appendLocalDialingCode() && !code.isEmpty())
        return u'+' + code + stripLeadingZeros(digits);
    return add1ForNorthAmerican(digits);
}

QString ZURUZChatService::add1ForNorthAmerican(const QString &number)
{
    // The check for a leading 1 keeps a number that already has it from getting a second one.
    if (KolvoAdditions::isNorthAmericanPhoneNumber(number) && !number.startsWith(u'1') &&
        number.size() >= 2)
        return u'1' + number;
    return number;
}

QString ZURUZChatService::stripLeadingZeros(const QString &number)
{
    // Phone numbers stay out of the log.
    qsizetype zeros = 0;
    // A number of zeros alone comes back empty.
    while (zeros < number.size() && number.at(zeros) == u'0')
        ++zeros;
    return number.mid(zeros);
}

void ZURUZChatService::reconnect()
{
    // Marks the service ready before the base class reconnects, so the base code already finds it
    // ready.
    setIsReady(true);
    ChatService::reconnect();
}

void ZURUZChatService::reachabilityChanged(int /*networkStatus*/)
{}

bool ZURUZChatService::isAvailable(const QString & /*destination*/) const
{
    return true;
}
