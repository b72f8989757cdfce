#pragma once

#include "platform/services/AnalyticsClient.h"

#include <QStringList>

#include <mutex>

// Keeps every usage event as one text: the event's name, then each attribute as the separator
// and "attribute=value" (so "Registration|Updated=Name" with the separator "|"). Events may come
// from any thread.
class UsageEventRecorder : public AnalyticsClient
{
public:
    explicit UsageEventRecorder(QString separator) : m_separator(std::move(separator)) {}

    void startSession(const QString &) override {}
    void tagEvent(const QString &name) override { record(name); }
    void tagEvent(const QString &name, const Attributes &attributes) override
    {
        QString text = name;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            text += m_separator + it.key() + u'=' + it.value();
        record(text);
    }
    bool upload() override { return true; }

    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    void record(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_events << text;
    }

    const QString m_separator;
    mutable std::mutex m_mutex;
    QStringList m_events;
};
