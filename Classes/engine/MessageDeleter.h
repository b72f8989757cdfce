#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QString>
#include <QVariantMap>

#include <memory>

// Tells the server which messages the user deleted: one "delete_messages" request with every
// server id recorded in deleted_messages, and removes the ids that the server confirms. The
// others stay and go out again with the next pass.
class MessageDeleter : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kDeleteMessagesMethod;

    static std::shared_ptr<MessageDeleter> messageDeleter();

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    void removeDeletedMessagesFromServer();
    // The recorded ids joined with ","; empty when there are none or the table cannot be read.
    // A row without an id (a message deleted before the server knew it) cannot be confirmed by
    // the server, so it is dropped here instead of going out as "0" forever.
    static QString buildDeletedMessagesString();
    // Removes the ids that a reply root confirms.
    static void processResults(const QVariantMap &rootObject);

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    MessageDeleter() = default;
    void endWait();
};
