#pragma once

#include "platform/ui/app/ActionSheetDelegate.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// The delivery badge beside the text of an outgoing message that is not delivered: a 24 x 24
// icon chosen once from the status it was made with (and the network at that moment). A tap
// explains the status in an action sheet; for a failed message the sheet offers "TRY AGAIN",
// which makes the message unsent again and queues a send.
//
// The sheet holds the badge weakly (ActionSheetDelegate's lifetime token): a badge destroyed while
// its sheet is open (its cell showed another row) is never called, and the sheet's buttons then
// do nothing.
//
// Threading: main thread only. Owned by its bubble cell.
class OutboundStatusView : public QWidget, public ActionSheetDelegate
{
    Q_OBJECT
public:
    static constexpr int kSize = 24;
    // What "TRY AGAIN" runs for a failed message; by default the message becomes unsent in the
    // store (which tells the thread) and a send is queued.
    using Retry = std::function<void(int clientMessageId)>;

    OutboundStatusView(int messageStatus, int clientMessageId, QWidget *parent = nullptr);

    int messageStatus() const { return m_messageStatus; }
    void setMessageStatus(int status) { m_messageStatus = status; }
    int clientMessageId() const { return m_clientMessageId; }
    void setClientMessageId(int clientMessageId) { m_clientMessageId = clientMessageId; }

    // The icon's picture name for a status, empty for none.
    static QString iconNameForStatus(int status, bool reachable);
    // The explanation sheet's title for a status, with the network as it is now.
    static QString titleForStatus(int status, bool reachable);
    QString iconName() const { return m_iconName; }

    // Shows the explanation sheet.
    void clicked();

    static void setRetry(Retry retry);
    static void retryMessage(int clientMessageId);

    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_messageStatus;
    int m_clientMessageId;
    QString m_iconName;
    QLabel *m_icon = nullptr;
    bool m_pressed = false;
};
