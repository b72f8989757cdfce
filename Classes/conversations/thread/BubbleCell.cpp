/*
 * Shows the rows of a message thread, either a speech bubble or a date separator, and runs a
 * bubble's long-press menu. BubbleCell::setObject fills the child views from the row's item and
 * ends in layoutSubviews, which places them by rectangles from BubbleGeometry, the class that also
 * gives the row height. A held press captures the item and opens a sheet, and the choice goes to
 * the delegate if the cell still shows that item. bubbleCellClassForObject picks the cell class
 * for a row.
 */
#include "BubbleCell.h"

#include "BubbleMarkup.h"
#include "Classes/conversations/MessageLinkOpener.h"
#include "OutboundStatusView.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/styles/StretchableImage.h"
#include "platform/ui/styles/SystemFont.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace {

// Loaded once and shared by every cell.
const QPixmap &selectionImage(bool selected)
{
    // The pixmaps are made on the first call, not at program start, because a QPixmap needs a
    // running QGuiApplication.
    static const QPixmap on =
        QPixmap::fromImage(HiResImage::imageNamed(QStringLiteral("selectedRow.png")));
    static const QPixmap off =
        QPixmap::fromImage(HiResImage::imageNamed(QStringLiteral("unselectedRow.png")));
    return selected ? on : off;
}

} // namespace

// BubbleTextView

BubbleTextView::BubbleTextView(QWidget *parent) : StyledTextLabel(parent)
{}

void BubbleTextView::linkTapped(const StyledTextNode &link)
{
    // A message's links come from its sender: they open only as MessageLinkOpener allows, never
    // through the navigator's own handling.
    Q_EMIT linkActivated(link.URL);
    MessageLinkOpener::open(link.URL);
    // The label does not know its cell, so the parents are climbed to the nearest TableViewCell.
    // Outside a table the loop ends at the top widget and changes nothing.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *cell = qobject_cast<TableViewCell *>(up)) {
            cell->setHighlighted(false);
            break;
        }
    }
}

// BubbleBackgroundView

BubbleBackgroundView::BubbleBackgroundView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets a press on the picture reach the cell beneath, whose long press would otherwise miss
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BubbleBackgroundView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QPair<int, int> BubbleBackgroundView::caps() const
{
    // Tested before the direction, because setObject marks a system bubble as inbound too and the
    // inbound cap would win.
    if (m_systemMsg)
        return {25, 25};
    const auto sheet = GlobalStyleSheet::current();
    return {m_inbound ? sheet->inboundBubbleLeftCap() : sheet->outboundBubbleLeftCap(),
            sheet->bubbleTopCap()};
}

void BubbleBackgroundView::paintEvent(QPaintEvent *)
{
    // The cell sets a null image for a row that holds no bubble, and then nothing is painted.
    if (m_image.isNull())
        return;
    const QPair<int, int> c = caps();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    StretchableImage(m_image, c.first, c.second).draw(painter, QRectF(rect()));
}

// BubbleCell

BubbleCell::BubbleCell(QWidget *parent) : TableTextItemCell(parent)
{
    setSelectionStyle(SelectionStyle::None);
    setSeparatorVisible(false);
    setBackgroundColor(Qt::transparent);
    // The framework's label only carries the font.
    textLabel()->hide();
    m_background = new BubbleBackgroundView(this);
    m_textView = new BubbleTextView(this);
    m_selectionIndicator = new QLabel(this);
    m_selectionIndicator->setAlignment(Qt::AlignCenter);
    m_selectionIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the picture beneath the text, the mark and the label the base class made.
    m_background->lower();
    m_longPress = new LongPress(this);
    // Presses on the text (outside its links) count as presses on the bubble.
    m_longPress->watch(m_textView);
    // In edit mode a press marks the bubble; the menu would act beside the marks.
    m_longPress->setCanStart([this] { return !m_multiEditing; });
    connect(m_longPress, &LongPress::held, this, &BubbleCell::didLongPress);
}

BubbleCell::~BubbleCell() = default;

QFont BubbleCell::textFontForItem(const TableItemPtr &object)
{
    return BubbleGeometry::textFont(dynamic_cast<const BubbleItem *>(object.get()));
}

int BubbleCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    if (const auto *item = dynamic_cast<const BubbleItem *>(object.get()))
        return BubbleGeometry::rowHeight(*item, width);
    // An item that is not a bubble, or a null one, gets the height the base class works out.
    return TableTextItemCell::rowHeightForObject(object, width);
}

BubbleItemPtr BubbleCell::bubbleItem() const
{
    return std::dynamic_pointer_cast<BubbleItem>(object());
}

BubbleCellDelegate *BubbleCell::delegate() const
{
    // The delegate is held as a raw pointer, which may dangle once its token has expired, so null
    // is answered from then on. With no delegate set the token is empty and counts as expired too.
    return m_delegateToken.expired() ? nullptr : m_delegate;
}

void BubbleCell::setDelegate(BubbleCellDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

void BubbleCell::removeBadge()
{
    delete m_badge;
    // Cleared with the deletion because calcRects takes a non-null badge as the sign to reserve
    // room for one.
    m_badge = nullptr;
}

void BubbleCell::setObject(const TableItemPtr &object)
{
    TableTextItemCell::setObject(object);
    textLabel()->hide();
    const QFont font = textFontForItem(object);
    textLabel()->setFont(font);
    m_textView->setFont(font);
    // The badge belongs to the previous row's message. It goes before the early return below, so a
    // reused cell without a bubble does not keep it either.
    removeBadge();
    // Both flags are set for every row, so a reused cell never keeps a system bubble's caps.
    m_background->setSystemMsg(false);
    m_background->setInbound(true);

    const BubbleItemPtr item = bubbleItem();
    // A row that is no bubble still has to wipe the text, mark and picture left by the row this
    // cell showed before.
    if (!item) {
        m_textView->setHtml(QString());
        m_selectionIndicator->setPixmap(QPixmap());
        m_background->setImage(QImage());
        layoutSubviews();
        return;
    }
    const BubbleMessage &message = item->message();
    // The nodes the row's height was measured with: a bubble's markup is parsed once.
    const QString markup = BubbleMarkup::markupForText(item->text(), item->zoomed());
    m_textView->setText(
        std::make_unique<StyledText>(BubbleHeightCache::sharedInstance().nodesForMarkup(markup)));
    m_selectionIndicator->setPixmap(selectionImage(item->selected()));
    if (BubbleGeometry::hasBadge(*item)) {
        m_badge = new OutboundStatusView(message.status, message.clientMessageId, this);
        // Qt keeps a child hidden when it is created under a parent already on screen, so the
        // badge must be shown explicitly.
        m_badge->show();
    }
    const auto sheet = GlobalStyleSheet::current();
    if (message.systemMsg) {
        m_background->setInbound(true);
        m_background->setSystemMsg(true);
        m_background->setImage(sheet->systemBubble());
        m_textView->setTextColor(sheet->systemStyledTextColor());
    } else {
        m_background->setInbound(message.inbound);
        m_background->setImage(message.inbound ? sheet->inboundBubble() : sheet->outboundBubble());
        m_textView->setTextColor(sheet->bubbleStyledTextColor());
    }
    // Comes last because the rectangles depend on whether a badge was made above.
    layoutSubviews();
}

void BubbleCell::prepareForReuse()
{
    TableTextItemCell::prepareForReuse();
    // Ends a press begun on the old row, which could otherwise open the menu for the row shown
    // next.
    m_longPress->cancel();
    setNeedsLayout();
    update();
}

void BubbleCell::calcRects()
{
    const BubbleItemPtr item = bubbleItem();
    const BubbleGeometry geometry =
        item ? BubbleGeometry::forItem(*item) : BubbleGeometry::forMessage(true, false);
    // The rectangles follow from the item, the cell's size, the edit mode and the badge. After a
    // change to one of these, layoutSubviews must run again.
    m_rects = geometry.rects(QRect(0, 0, width(), height()), m_multiEditing, m_badge != nullptr);
}

void BubbleCell::layoutSubviews()
{
    calcRects();
    const BubbleItemPtr item = bubbleItem();
    // Read from the item on each layout, so a mark switched on the same item shows without another
    // setObject.
    m_selectionIndicator->setPixmap(item ? selectionImage(item->selected()) : QPixmap());
    m_selectionIndicator->raise();
    m_selectionIndicator->setGeometry(m_rects.selectionIndicator);
    m_background->setGeometry(m_rects.bubble);
    textLabel()->setGeometry(m_rects.text);
    m_textView->setGeometry(m_rects.text);
    if (m_badge)
        m_badge->setGeometry(m_rects.badge);
    m_background->update();
    update();
}

void BubbleCell::setEditing(bool editing, bool animated)
{
    (void)animated;
    // Switching to the mode already set does nothing. A real change takes effect at once, whatever
    // animated says, and entering edit mode also ends a press still being held.
    if (editing == m_multiEditing)
        return;
    m_multiEditing = editing;
    if (editing)
        m_longPress->cancel();
    layoutSubviews();
}

AppActionSheetController *BubbleCell::menu() const
{
    return qobject_cast<AppActionSheetController *>(m_longPress->menu());
}

void BubbleCell::didLongPress()
{
    m_longPress->cancel();
    const BubbleItemPtr item = bubbleItem();
    QWidget *view = m_longPress->topScreenView();
    if (!item || !view || m_multiEditing)
        return;
    // The shared pointer keeps the message alive while the sheet is open, even if the model drops
    // the row meanwhile.
    m_pressedItem = item;
    auto *menu = new AppActionSheetController(Localizer::localizedString(QStringLiteral("Message")),
                                              this, this);
    // The indices the sheet hands out are stored and compared when it closes, so the buttons can
    // be reordered here without changing the handler.
    m_copyIndex = menu->addButtonWithTitle(Localizer::localizedString(QStringLiteral("Copy")));
    m_forwardIndex =
        menu->addButtonWithTitle(Localizer::localizedString(QStringLiteral("Forward")));
    m_deleteIndex = menu->addButtonWithTitle(Localizer::localizedString(QStringLiteral("Delete")));
    menu->addCancelButtonWithTitle(Localizer::localizedString(QStringLiteral("Cancel")));
    m_longPress->showMenu(menu);
    menu->showInView(view, true);
}

bool BubbleCell::actionSheetControllerDidDismissWithButtonIndex(
    AppActionSheetController *controller, int buttonIndex, const QString &URL)
{
    (void)URL;
    // Taking the item out and clearing the field in one step releases it on each return path
    // below, and a second answer finds nothing pressed.
    const BubbleItemPtr pressed = std::exchange(m_pressedItem, nullptr);
    m_longPress->menuClosed(controller);
    // The sheet is recognised by its localized title, so this key must stay the same as the one in
    // didLongPress.
    if (!controller ||
        controller->title() != Localizer::localizedString(QStringLiteral("Message")) ||
        buttonIndex < 0)
        return false;
    // Zero means no match, which works because the delegate's actions start at 1. If
    // m_forwardIndex is 1 and button 1 was picked, the action becomes Forward, which is 2.
    int action = 0;
    if (buttonIndex == m_copyIndex)
        action = BubbleCellDelegate::Copy;
    else if (buttonIndex == m_forwardIndex)
        action = BubbleCellDelegate::Forward;
    else if (buttonIndex == m_deleteIndex)
        action = BubbleCellDelegate::Delete;
    // The row shown now must still be the one pressed: a reload may have reused this cell.
    if (!action || !pressed || bubbleItem() != pressed)
        return false;
    // Asked for again at this point, since the delegate may have gone while the sheet was open.
    if (BubbleCellDelegate *target = delegate())
        target->bubbleCellDoAction(this, pressed, action);
    return false;
}

// DateCell

DateCell::DateCell(QWidget *parent) : TableTextItemCell(parent)
{
    setSelectionStyle(SelectionStyle::None);
    setSeparatorVisible(false);
    setBackgroundColor(Qt::transparent);
}

int DateCell::rowHeightForObject(const TableItemPtr &, int)
{
    return BubbleGeometry::kDateRowHeight;
}

void DateCell::setObject(const TableItemPtr &object)
{
    // Setting the item already shown is skipped, so a new text for the same item comes through
    // updateText. A null object passes on and clears the row.
    if (object && object == this->object())
        return;
    TableTextItemCell::setObject(object);
    textLabel()->setFont(SystemFont::systemFont(10));
    setLabelColor(textLabel(), GlobalStyleSheet::current()->dateItemTextColor());
    textLabel()->setAlignment(Qt::AlignCenter);
    layoutSubviews();
}

void DateCell::layoutSubviews()
{
    textLabel()->setGeometry(contentRect());
}

// Has the item work out its date text again and copies it to the label. A cell without a DateItem
// is left as it is.
void DateCell::updateText()
{
    auto item = std::dynamic_pointer_cast<DateItem>(object());
    if (!item)
        return;
    item->updateText();
    textLabel()->setText(item->text());
    layoutSubviews();
    update();
}

TableCellClass bubbleCellClassForObject(const TableItemPtr &object)
{
    // Anything that is not a DateItem, null included, gets a BubbleCell, which blanks itself when
    // its item is no bubble.
    if (std::dynamic_pointer_cast<DateItem>(object))
        return TableCellClass::of<DateCell>();
    return TableCellClass::of<BubbleCell>();
}
