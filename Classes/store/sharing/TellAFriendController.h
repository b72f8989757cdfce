#pragma once

#include "TellAFriendMessages.h"

#include "ShareButton.h"

#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/navigation/ViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>

// The tell-a-friend screen at "tt://tellAFriend": an invitation text and one large button per
// channel, each sending the channel's filled-in template (TellAFriendMessages):
//  - the social network, through the poster the application binds (SocialPoster);
//  - the microblog, through the sharing kit's sharer (MicroblogSharer), which posts to the
//    configured endpoint; touches are held while its post is in flight;
//  - a text message, in the application's own compose screen;
//  - e-mail, a filled-in "mailto:" link handed to the desktop's mail program; the button exists
//    only when the desktop names a program for "mailto".
// Each press is counted ("Tell a Friend", "Clicked" = the channel). While away mode is on, the
// screen offers to switch it off each time it appears.
//
// Main thread only. The screen releases the touches it holds when it goes, and a reply that
// arrives after it has gone reaches nothing.
class TellAFriendController : public ViewController, public AlertViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kAwayAlertTag = 0;
    static constexpr int kNoticeAlertTag = 1;

    TellAFriendController();
    ~TellAFriendController() override;

    QLabel *textView() const { return m_textView; }
    ScrollView *scrollView() const { return m_scrollView; }
    // The channel buttons in their order on screen.
    QList<ShareButton *> shareButtons() const;

    void shareViaFacebook();
    void shareViaTwitter();
    void shareViaEmail();
    void shareViaText();

    // The away notice's answer: "Yes" switches away mode off, uploads the settings and asks for
    // the messages one second later (getMessages).
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;
    static void getMessages();

    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addShareButtons();
    void layoutViews();
    void disableUI();
    void enableUI();
    void showNotice(const QString &titleKey, const QString &messageKey);
    static void track(TellAFriendMessages::Channel channel);

    QPointer<ScrollView> m_scrollView;
    QPointer<QLabel> m_textView;
    QList<QPointer<ShareButton>> m_buttons;
    bool m_holdsTouches = false;
};
