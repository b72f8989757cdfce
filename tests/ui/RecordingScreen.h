/*
 * Stands in for a real screen in tests and leaves a trace of what the framework calls on it.
 * Lifecycle, rotation, keyboard and shake callbacks go into the log in call order, so several
 * screens given the same log show how their events interleave. Saving and restoring state are not
 * logged; they go through public fields that a test fills in beforehand or reads afterwards.
 */
#pragma once

#include "platform/ui/navigation/ViewController.h"

#include <QStringList>

// (No Q_OBJECT: test headers get no moc run.) A screen that writes each callback it gets into a
// shared log as "<name>.<callback>".
class RecordingScreen : public ViewController
{

public:
    // The log is borrowed, not owned, so it must outlive every callback on the screen. With a null
    // log nothing is written, but loadCount, restoredState and keyboardBounds are still kept.
    explicit RecordingScreen(const QString &name, QStringList *log = nullptr)
        : m_name(name), m_log(log)
    {
        setTitle(name);
    }

    QString name() const { return m_name; }
    int loadCount = 0;
    QVariantMap restoredState;
    bool persists = true;
    QVariantMap stateToPersist;
    QList<QRect> keyboardBounds;
    bool handlesShake = false;

    // The entries are merged into the caller's map, replacing equal keys, even when persists is
    // false; the flag decides only the return value.
    bool persistView(QVariantMap &state) override
    {
        for (auto it = stateToPersist.cbegin(); it != stateToPersist.cend(); ++it)
            state.insert(it.key(), it.value());
        return persists;
    }
    void restoreView(const QVariantMap &state) override { restoredState = state; }
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    // The shake is logged whatever handlesShake says, so a screen that declines it still shows
    // that it was asked.
    bool motionEnded(Motion) override
    {
        record(QStringLiteral("shake"));
        return handlesShake;
    }
    // Logged before the base class runs, so this entry precedes anything the base call sets off.
    // The other two rotation callbacks keep the same order.
    void willRotateToInterfaceOrientation(Orientation o, double d) override
    {
        record(QStringLiteral("willRotate"));
        ViewController::willRotateToInterfaceOrientation(o, d);
    }
    void willAnimateRotationToInterfaceOrientation(Orientation o, double d) override
    {
        record(QStringLiteral("willAnimateRotation"));
        ViewController::willAnimateRotationToInterfaceOrientation(o, d);
    }
    void didRotateFromInterfaceOrientation(Orientation o) override
    {
        record(QStringLiteral("didRotate"));
        ViewController::didRotateFromInterfaceOrientation(o);
    }
    // Both appear callbacks append to keyboardBounds, so a will/did pair adds two rectangles; the
    // disappear callbacks add none.
    void keyboardWillAppear(bool, const QRect &bounds) override
    {
        record(QStringLiteral("keyboardWillAppear"));
        keyboardBounds.append(bounds);
    }
    void keyboardDidAppear(bool, const QRect &bounds) override
    {
        record(QStringLiteral("keyboardDidAppear"));
        keyboardBounds.append(bounds);
    }
    void keyboardWillDisappear(bool, const QRect &) override
    {
        record(QStringLiteral("keyboardWillDisappear"));
    }
    void keyboardDidDisappear(bool, const QRect &) override
    {
        record(QStringLiteral("keyboardDidDisappear"));
    }

protected:
    void viewDidLoad() override
    {
        ++loadCount;
        record(QStringLiteral("viewDidLoad"));
    }
    void viewWillAppear(bool) override { record(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("didDisappear")); }

    void record(const QString &event)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char('.') + event);
    }

private:
    QString m_name;
    QStringList *m_log;
};
