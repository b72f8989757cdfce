/*
 * Counts the pushes handed to processMessage() and shows the running total and the alert texts.
 * The count and the log live in the object, not in the widgets, so a push may arrive before
 * loadView() has run; loadView() then fills the new label and text view from what has been
 * gathered so far.
 */
#include "PushNotificationReliabilityController.h"

#include "platform/ui/app/Application.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

PushNotificationReliabilityController::PushNotificationReliabilityController()
{
    setTitle(u"APNS Reliability"_s);
    // The device must not lock while pushes are being counted.
    Application::sharedInstance().setIdleTimerDisabled(true);
}

PushNotificationReliabilityController::~PushNotificationReliabilityController()
{
    Application::sharedInstance().setIdleTimerDisabled(false);
}

void PushNotificationReliabilityController::loadView()
{
    ViewController::loadView();
    QWidget *root = view();
    QPalette background = root->palette();
    background.setColor(QPalette::Window, Qt::white);
    root->setPalette(background);
    root->setAutoFillBackground(true);

    m_label = new QLabel(root);
    m_label->setGeometry(10, 10, 300, 50);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(m_count == 0 ? u"Awaiting push notifications..."_s
                                  : u"%1 Notifications Received"_s.arg(m_count));

    m_textView = new QPlainTextEdit(root);
    m_textView->setGeometry(10, 60, 300, 300);
    m_textView->setReadOnly(true);
    QFont font(u"Courier New"_s);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(14);
    m_textView->setFont(font);
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, Qt::blue);
    palette.setColor(QPalette::Text, Qt::white);
    m_textView->setPalette(palette);
    m_textView->setPlainText(m_log);
}

void PushNotificationReliabilityController::processMessage(const QVariantMap &payload)
{
    ++m_count;
    if (m_label)
        m_label->setText(u"%1 Notifications Received"_s.arg(m_count));
    // A payload without "aps", or whose alert is a dictionary and not a string, ends up failing
    // the type test: it is counted but adds nothing to the log.
    const QVariant alert = payload.value(u"aps"_s).toMap().value(u"alert"_s);
    if (alert.typeId() == QMetaType::QString) {
        // Both markers are filled in one arg() call, so a "%1" or "%2" inside an alert's own text
        // is kept as it is and not replaced.
        m_log = u"%1\n%2"_s.arg(m_log, alert.toString());
        if (m_textView)
            m_textView->setPlainText(m_log);
    }
}

bool PushNotificationReliabilityController::persistView(QVariantMap &)
{
    return false;
}
