#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

struct sqlite3;

// Sends the user's settings and profile to the server with "update_settings" and keeps the
// application icon's badge at the number of unread messages.
//
// Values the server must confirm (sound, signature, e-mail) go out from their pending slots and
// become the confirmed ones when the reply echoes them. The re-accepted terms flag and the
// away-duration change stay set until a reply without error confirms the upload, so a failed
// upload reports them again.
//
// Made on any thread (the count then runs on that thread's connection `db`, which the caller
// keeps open while the operation lives); runs on the network queue's thread. The badge is always
// set on the main thread.
class SettingsUpdater : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kUpdateSettingsMethod;

    // With a connection, counts the unread messages on it at once and sets the badge.
    static std::shared_ptr<SettingsUpdater> settingsUpdaterWithDb(sqlite3 *db);

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    void setApplicationExiting(bool exiting) { m_applicationExiting = exiting; }
    bool applicationExiting() const { return m_applicationExiting; }
    void setApplicationBackgrounding(bool backgrounding)
    {
        m_applicationBackgrounding = backgrounding;
    }
    bool applicationBackgrounding() const { return m_applicationBackgrounding; }
    int unreadMessageCount() const { return m_unreadMessageCount; }
    void setUnreadMessageCount(int count) { m_unreadMessageCount = count; }
    sqlite3 *db() const { return m_db; }
    void setDb(sqlite3 *db) { m_db = db; }

    void updateSettingsWithDb(sqlite3 *db);
    // The sum of the threads' unread counts on `db`, or on a connection of its own when null;
    // the last count read by any updater (logged) when the database cannot be read.
    int getUnreadMessageCountWithDb(sqlite3 *db);

    // The parameters of "update_settings" from the stored settings, without the envelope.
    QVariantMap buildParameters();

    // The echoes that confirm pending values. An empty "signature" element removes the
    // signature only when `emptySignatureClears` (the settings upload's reply).
    static void applyConfirmations(const QVariantMap &rootObject, bool emptySignatureClears);
    // The server refused the pending e-mail as taken: it is dropped.
    static void applyApiError(const QString &apiErrorCode);
    // Sets the badge on the main thread.
    static void setBadge(int count);

    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    SettingsUpdater() = default;
    void endWait();

    sqlite3 *m_db = nullptr;
    int m_unreadMessageCount = 0;
    // Shared by the updaters, which each live for one upload.
    static std::atomic<int> s_lastUnreadMessageCount;
    bool m_applicationExiting = false;
    bool m_applicationBackgrounding = false;
    // What the request in flight reported; cleared once a reply confirms it.
    bool m_sentReaccepted = false;
    bool m_sentDurationChange = false;
    bool m_replyHadError = false;
};
