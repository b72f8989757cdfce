#pragma once

#include "BubbleItems.h"
#include "BubbleLayout.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/app/LongPress.h"
#include "platform/ui/tables/TableCellClass.h"
#include "platform/ui/tables/TableTextItemCell.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QImage>

#include <memory>

class BubbleCell;
class OutboundStatusView;
class QLabel;

// Told the action a user picked from a bubble's long-press menu. Not retained by the cell.
class BubbleCellDelegate : public DelegateLifetime
{
public:
    enum Action { Copy = 1, Forward = 2, Delete = 3, AddToContacts = 4, ContactInfo = 5, Call = 6 };
    // `item` is the row the press was made on, still shown by `cell`.
    virtual void bubbleCellDoAction(BubbleCell *cell, const BubbleItemPtr &item, int action) = 0;
};

// A bubble's text: styled markup with links and emoticons. A tapped link opens as
// MessageLinkOpener decides, and the row under it stops looking pressed.
class BubbleTextView : public StyledTextLabel
{
    Q_OBJECT
public:
    explicit BubbleTextView(QWidget *parent = nullptr);

protected:
    void linkTapped(const StyledTextNode &link) override;
};

// The bubble picture, stretched with its caps: 25 and 25 for a system message, otherwise the
// style sheet's left cap for the direction and its top cap.
class BubbleBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit BubbleBackgroundView(QWidget *parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool isInbound() const { return m_inbound; }
    void setInbound(bool inbound) { m_inbound = inbound; }
    bool isSystemMsg() const { return m_systemMsg; }
    void setSystemMsg(bool systemMsg) { m_systemMsg = systemMsg; }
    // The caps the picture is drawn with: left, top.
    QPair<int, int> caps() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    bool m_inbound = true;
    bool m_systemMsg = false;
};

// The row of one message drawn as a speech bubble: its text, its picture, the delivery badge of
// an outgoing message not yet delivered, and in edit mode the selection mark. A press held for a
// second opens the message menu (Copy, Forward, Delete); while it shows, touches on the cell are
// swallowed. In edit mode there is no menu: a press only marks the bubble.
//
// The menu acts on the message the press was made on: the item is captured at the press and the
// choice is dropped when the cell shows another message by the time the sheet closes (a reload
// reused the cell). Indices that no offered button has (a dismissal without a choice answers
// -1) do nothing.
//
// Threading: main thread only; the table owns and reuses the cell.
class BubbleCell : public TableTextItemCell, public AppActionSheetControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kLongPressMs = LongPress::kHoldMs;

    explicit BubbleCell(QWidget *parent = nullptr);
    ~BubbleCell() override;

    static int rowHeightForObject(const TableItemPtr &object, int width);
    static QFont textFontForItem(const TableItemPtr &object);

    void setObject(const TableItemPtr &object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    // Bubble rows take their own edit mode (the mark, not the delete control).
    void setEditing(bool editing, bool animated);
    bool isMultiEditing() const { return m_multiEditing; }
    void setIsMultiEditing(bool editing) { setEditing(editing, false); }

    BubbleItemPtr bubbleItem() const;
    BubbleCellDelegate *delegate() const;
    void setDelegate(BubbleCellDelegate *delegate);

    BubbleTextView *styledTextView() const { return m_textView; }
    BubbleBackgroundView *bubbleBackgroundView() const { return m_background; }
    QLabel *selectionIndicatorView() const { return m_selectionIndicator; }
    OutboundStatusView *outboundStatusView() const { return m_badge; }
    const BubbleGeometry::Rects &rects() const { return m_rects; }

    // The long press (on the cell or its text).
    bool isLongPressPending() const { return m_longPress->isPending(); }
    // Shows the menu when the cell lies on the top screen.
    void didLongPress();
    bool eatsTouches() const { return m_longPress->eatsTouches(); }
    AppActionSheetController *menu() const;

    bool actionSheetControllerDidDismissWithButtonIndex(AppActionSheetController *controller,
                                                        int buttonIndex,
                                                        const QString &URL) override;

private:
    void calcRects();
    void removeBadge();

    BubbleTextView *m_textView = nullptr;
    BubbleBackgroundView *m_background = nullptr;
    QLabel *m_selectionIndicator = nullptr;
    OutboundStatusView *m_badge = nullptr;
    LongPress *m_longPress = nullptr;
    bool m_multiEditing = false;
    BubbleCellDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateToken;
    // The row the menu was opened for.
    BubbleItemPtr m_pressedItem;
    int m_copyIndex = -1;
    int m_forwardIndex = -1;
    int m_deleteIndex = -1;
    BubbleGeometry::Rects m_rects;
};

// The separator row between messages far apart in time: the date, small and centred.
class DateCell : public TableTextItemCell
{
    Q_OBJECT
public:
    explicit DateCell(QWidget *parent = nullptr);
    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    void updateText();
};

// The cell class of a thread row: DateCell for a separator, BubbleCell for a message.
TableCellClass bubbleCellClassForObject(const TableItemPtr &object);
