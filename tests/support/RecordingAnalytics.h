#pragma once

#include "platform/services/AnalyticsClient.h"

#include <QStringList>

// Usage analytics that keeps each event as "event" or, per attribute, "event attribute=value".
class EventRecordingAnalytics : public AnalyticsClient
{
public:
    void startSession(const QString &) override {}
    void tagEvent(const QString &name) override { events << name; }
    void tagEvent(const QString &name, const Attributes &attributes) override
    {
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            events << name + u' ' + it.key() + u'=' + it.value();
    }
    bool upload() override { return true; }

    QStringList events;
};
