#pragma once

#include "platform/net/URLRequestDelegate.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SocialNetworkDialogDelegate;
class SocialNetworkSession;
class URLRequest;

// The frame of the social network's dialogs: a panel over the host window (dimming it) with the
// network's title bar, the dialog's own fields, a status line and two buttons, Cancel and the
// dialog's action. The action posts the dialog's form to one address of the session's endpoint
// (https only); while it is in flight the buttons are off and the status line says so; a refusal
// or a failed load is shown on the status line and the dialog stays open for another try. The
// dialog closes (and deletes itself) on success or Cancel, telling its delegate.
//
// The delegate is not owned; the dialog forgets it when it goes (clearDelegate). Main thread.
class SocialNetworkDialog : public QWidget, private URLRequestDelegate
{
    Q_OBJECT

public:
    ~SocialNetworkDialog() override;

    // Shows the dialog over `host` (the application's window).
    void show(QWidget *host);
    void setDelegate(SocialNetworkDialogDelegate *delegate) { m_delegate = delegate; }
    void clearDelegate() { m_delegate = nullptr; }
    SocialNetworkSession *session() const { return m_session; }

    QString title() const;
    QString statusText() const;
    QPushButton *actionButton() const { return m_actionButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // Presses the buttons as a tap would.
    void pressAction();
    void pressCancel();
    bool isSending() const;

    // The dialogs on show, oldest first.
    static QList<SocialNetworkDialog *> openDialogs();

protected:
    SocialNetworkDialog(SocialNetworkSession *session, const QString &title,
                        const QString &actionTitle);
    QVBoxLayout *contentLayout() const { return m_content; }
    void setStatusText(const QString &text, bool isError);

    // The endpoint path the action posts to ("login", "permission", "feed") and its fields;
    // an empty path refuses the action with `refusal` on the status line.
    virtual QString actionPath() const = 0;
    virtual QVariantMap actionFields(QString *refusal) const = 0;
    // The reply of a successful post; answers the refusal to show, or an empty text to close
    // with success.
    virtual QString acceptReply(const QVariantMap &reply) = 0;
    // Cancel was pressed (the base then closes and tells the delegate).
    virtual void willCancel() {}
    // After a success, before the delegate hears it.
    virtual void willSucceed() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void setSending(bool sending);
    void close(int outcome, const QString &error = {});

    QPointer<SocialNetworkSession> m_session;
    SocialNetworkDialogDelegate *m_delegate = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_actionButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::unique_ptr<URLRequest> m_request;
    bool m_closed = false;
};
