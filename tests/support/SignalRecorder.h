#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

#include <type_traits>

// Records the arguments of each emission of one signal, in order. The connection ends with the
// recorder.
class SignalRecorder : public QList<QVariantList>
{
public:
    template <typename Object, typename Class, typename... Args>
    SignalRecorder(Object *sender, void (Class::*signal)(Args...))
    {
        QObject::connect(sender, signal, &m_context, [this](Args... args) {
            append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }

private:
    QObject m_context;
};
