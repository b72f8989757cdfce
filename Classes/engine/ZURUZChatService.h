#pragma once

#include "ChatService.h"

// Chat service 0: the texting service, whose roster is the list of nearby users. It decides how
// every phone number is normalised, is always available and stays ready when the network goes.
class ZURUZChatService : public ChatService
{
public:
    static const QString kArchiveClassName;

    // The built-in dictionary ("ZURUZ", id 0, custom authentication, several buddies at once).
    static QVariantMap builtInServiceObject();
    // A ready service with the built-in dictionary.
    static std::shared_ptr<ZURUZChatService> chatService();

    explicit ZURUZChatService(const QVariantMap &serviceObject = builtInServiceObject());

    QString archiveClassName() const override { return kArchiveClassName; }

    QString normalizedPhoneNumber(const QString &number) const override;
    static QString add1ForNorthAmerican(const QString &number);
    static QString stripLeadingZeros(const QString &number);
    void reconnect() override;
    void reachabilityChanged(int networkStatus) override;
    bool isAvailable(const QString &destination) const override;
};
