/*
 * Keeps the names of signed-in services in memory and clears them all in one log-out round.
 * signIn() fills the list, logOutOfAllServices() empties it and remembers what it held, and
 * m_mutex guards all of it, with readers getting copies.
 */
#include "SharingKit.h"

#include <QDebug>

#include <utility>

SharingKit &SharingKit::sharedInstance()
{
    static SharingKit *instance = new SharingKit();
    return *instance;
}

void SharingKit::resetForTesting()
{
    SharingKit &kit = sharedInstance();
    std::lock_guard lock(kit.m_mutex);
    kit.m_signedIn.clear();
    kit.m_rounds = 0;
    kit.m_lastLoggedOut.clear();
}

void SharingKit::signIn(const QString &service)
{
    const QString name = service.trimmed();
    if (name.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Names are compared after trimming but with case: " Mail " and "Mail" are one entry, "mail"
    // is another.
    if (!m_signedIn.contains(name))
        m_signedIn.append(name);
}

QStringList SharingKit::signedInServices() const
{
    std::lock_guard lock(m_mutex);
    return m_signedIn;
}

QStringList SharingKit::logOutOfAllServices()
{
    QStringList loggedOut;
    {
        std::lock_guard lock(m_mutex);
        // Taken and emptied under one lock, so a concurrent signIn() falls wholly into this round
        // or the next. A round with nobody signed in still counts and leaves the last list empty.
        loggedOut = std::exchange(m_signedIn, {});
        ++m_rounds;
        m_lastLoggedOut = loggedOut;
    }
    if (!loggedOut.isEmpty())
        qInfo().noquote() << "SharingKit: logged out of" << loggedOut.join(QStringLiteral(", "));
    return loggedOut;
}

int SharingKit::logOutRounds() const
{
    std::lock_guard lock(m_mutex);
    return m_rounds;
}

QStringList SharingKit::lastLoggedOutServices() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLoggedOut;
}
