#pragma once

#include "platform/ui/navigation/ViewController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariantMap>

// A developer screen at "tt://settings/apns_reliability" (no menu row opens it): while it is the
// top screen the application hands it every arriving push instead of acting on it; it counts
// them ("%d Notifications Received") and logs their alert texts. The display stays awake while
// the screen exists.
class PushNotificationReliabilityController : public ViewController
{
    Q_OBJECT

public:
    PushNotificationReliabilityController();
    ~PushNotificationReliabilityController() override;

    int count() const { return m_count; }
    QLabel *label() const { return m_label; }
    QPlainTextEdit *textView() const { return m_textView; }

    // One arrived push payload.
    void processMessage(const QVariantMap &payload);

    bool persistView(QVariantMap &state) override;

protected:
    void loadView() override;

private:
    int m_count = 0;
    // The log, kept apart from the view so that pushes before the view loads are not lost.
    QString m_log;
    QPointer<QLabel> m_label;
    QPointer<QPlainTextEdit> m_textView;
};
