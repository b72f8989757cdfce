#pragma once

#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QLabel>
#include <QPointer>

// One page of the message pager: a speech-bubble box holding the message text, with a picture
// and two name lines (name, screen name) above it. It holds no message: the labels stay empty.
// Its layout follows the view's size, which the pager sets. Main thread only.
class MessageDetailViewController : public ViewController
{
    Q_OBJECT

public:
    explicit MessageDetailViewController(QObject *parent = nullptr);

    StyledView *bubbleView() const { return m_bubbleView; }
    StyledTextLabel *messageLabel() const { return m_messageLabel; }
    URLImageView *pictureView() const { return m_pictureView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *screenNameLabel() const { return m_screenNameLabel; }

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPage();

    QPointer<StyledView> m_bubbleView;
    QPointer<StyledTextLabel> m_messageLabel;
    QPointer<URLImageView> m_pictureView;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_screenNameLabel;
};
