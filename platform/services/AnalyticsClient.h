#pragma once

#include <QMap>
#include <QString>

// What the application needs of a usage-analytics client: start recording with an application
// key, tag events (by name, optionally with text attributes) and upload what was collected.
// Collection, storage and transfer of the events are the client's.
//
// Threading: implementations accept every call from any thread; tags come from the main thread
// and the upload from the network thread.
class AnalyticsClient
{
public:
    using Attributes = QMap<QString, QString>;

    virtual ~AnalyticsClient() = default;

    // Starts recording under `applicationKey`; events tagged before the first start are not
    // recorded. Starting again replaces the key.
    virtual void startSession(const QString &applicationKey) = 0;
    virtual void tagEvent(const QString &name) = 0;
    virtual void tagEvent(const QString &name, const Attributes &attributes) = 0;
    // Sends the events collected so far; answers whether nothing is left to send afterwards.
    virtual bool upload() = 0;
};
