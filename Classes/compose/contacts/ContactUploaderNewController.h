#pragma once

#include "ContactsDocumentBuilder.h"

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/navigation/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

// "Upload Contacts" at "tt://uploadContacts": explains the upload, and its ADD CONTACTS button
// sends the whole address book to the server as "contacts.xml" with "upload_contacts".
//
// The button fades in a progress bar and a step label; the document is built on a thread of its
// own (ContactsDocumentBuilder) while the bar follows the people, then the request is sent from
// the main thread while the bar follows the bytes sent ("waiting for response" once all are
// sent). A reply without an error ends in the "ADD CONTACTS" confirmation, whose dismissal opens
// the features launcher. A reply with an error (reported by the request layer's alert as usual)
// or a load that failed or was cut off ends in no confirmation: the bar goes, a failed load
// says so in an alert, and the button can start again. One upload at a time: the button is off
// while one is under way.
//
// The request belongs to the screen: when the screen goes, the build is cancelled and the
// request in flight aborted, and nothing reaches it later. Main thread only.
class ContactUploaderNewController : public ViewController,
                                     public ApiRequestDelegate,
                                     public AlertViewDelegate
{
    Q_OBJECT

public:
    static inline const QString kMethodName = QStringLiteral("upload_contacts");
    static inline const QString kFileName = QStringLiteral("contacts.xml");
    static inline const QString kFeaturesURL = QStringLiteral("tt://features");

    explicit ContactUploaderNewController(QObject *parent = nullptr);
    ~ContactUploaderNewController() override;

    QLabel *textView() const { return m_textView; }
    ProgressView *progressView() const { return m_progressView; }
    QLabel *activityLabel() const { return m_activityLabel; }
    QPushButton *addContactsButton() const { return m_button; }

    float progress() const { return m_progress; }
    void setProgress(float progress) { m_progress = progress; }
    // Whether an upload is under way (from the button to the reply or the failure).
    bool isUploading() const { return m_uploading; }

    // The button's action.
    void startUpload();
    void updateProgressView();

    // ApiRequestDelegate
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void requestDidUploadData(URLRequest *request, qint64 bytesSent, qint64 bytesTotal) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

    // AlertViewDelegate: the confirmation opens the features launcher.
    void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex) override;

Q_SIGNALS:
    // The confirmation was dismissed: the upload is done. Emitted just before the launcher opens.
    void uploadConfirmed();

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addShareButtons(QWidget *content);
    void layoutSubviews();
    void fadeProgressViewIn();
    void fadeProgressViewOut();
    // Builds the document off the main thread; sendDocument follows on the main thread.
    void uploadContacts();
    void sendDocument(const QByteArray &document);
    // The bar goes and the button works again; `failureMessage` (when set) is shown.
    void endUpload(const QString &failureMessage);

    // Held as a plain widget: its events are filtered while it is being destroyed.
    QPointer<QWidget> m_scrollView;
    QPointer<QLabel> m_textView;
    QPointer<ProgressView> m_progressView;
    QPointer<QLabel> m_activityLabel;
    QPointer<QPushButton> m_button;
    QPointer<AlertView> m_confirmation;
    float m_progress = 0;
    bool m_uploading = false;
    bool m_replyHadError = false;
    ContactsDocumentBuilder m_builder;
    ApiRequestOwner m_requests;
};
