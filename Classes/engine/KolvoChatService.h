#pragma once

#include "ChatService.h"

// An older phone-number service with id 0: its own normalisation and no roster. It is made from
// the server's dictionary or comes back from an archive.
class KolvoChatService : public ChatService
{
public:
    static const QString kArchiveClassName;

    static QVariantMap builtInServiceObject();
    // A ready service with the built-in dictionary.
    static std::shared_ptr<KolvoChatService> chatService();

    explicit KolvoChatService(const QVariantMap &serviceObject = builtInServiceObject());

    QString archiveClassName() const override { return kArchiveClassName; }

    QString normalizedPhoneNumber(const QString &number) const override;
    bool isAvailable(const QString &destination) const override;
    void getFullRoster() override {}
    void getFilteredRoster() override {}
    void reconnect() override {}
    void reachabilityChanged(int /*networkStatus*/) override {}
};
