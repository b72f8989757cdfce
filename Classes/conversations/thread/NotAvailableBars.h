#pragma once

#include "platform/ui/styles/StyledView.h"

class QLabel;

// The bar that takes the send bar's place while a message cannot go out: an "offline" picture
// and a white line of text beside it. The picture's left edge and vertical centre sit at half the
// bar's height; the text starts 10 points right of the picture, centred on the same line.
//
// Threading: main thread only; the owning screen sets the frame.
class NotAvailableBar : public StyledView
{
    Q_OBJECT

public:
    static constexpr int kTextGap = 10;

    QLabel *imageView() const { return m_imageView; }
    QLabel *label() const { return m_label; }

protected:
    // `text` is the localized text it shows.
    NotAvailableBar(const QString &text, QWidget *parent);
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSubviews();

    QLabel *m_imageView = nullptr;
    QLabel *m_label = nullptr;
};

// A party of the thread cannot be reached now.
class RecipientsNotAvailableBar : public NotAvailableBar
{
    Q_OBJECT
public:
    explicit RecipientsNotAvailableBar(QWidget *parent = nullptr);
};

// A chat service of the thread is not ready.
class ChatServicesNotAvailableBar : public NotAvailableBar
{
    Q_OBJECT
public:
    explicit ChatServicesNotAvailableBar(QWidget *parent = nullptr);
};
