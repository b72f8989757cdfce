#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The sharing kit: the social services the user has signed in to from the application. No
// screen signs in to one in this build, so the list is normally empty; the application still
// logs out of every signed-in service when it goes to the background and when it terminates, so
// that no session outlives the user's attention.
//
// Each log-out round is kept (how many, and which services the last one signed out) so that the
// lifecycle can be checked.
//
// Threading: every member may be called from any thread.
class SharingKit
{
public:
    static SharingKit &sharedInstance();
    // Signs out of everything and forgets the rounds (tests).
    static void resetForTesting();

    // Notes a service signed in to; an empty name or one already signed in is ignored.
    void signIn(const QString &service);
    QStringList signedInServices() const;

    // Signs out of every service; answers the services signed out, in sign-in order.
    QStringList logOutOfAllServices();

    int logOutRounds() const;
    QStringList lastLoggedOutServices() const;

private:
    SharingKit() = default;

    mutable std::mutex m_mutex;
    QStringList m_signedIn;
    int m_rounds = 0;
    QStringList m_lastLoggedOut;
};
