/*
 * Fills, styles, lays out and paints an inbox row from its HeaderItem. setObject decides the texts
 * and which views are visible, then requests a layout; layoutSubviews relies on those decisions to
 * stack title, caption and message downwards. showMarkup reads the row back through object(), so
 * the base class must have received the row first. The background arrives separately through
 * setBackgroundWithRow and is painted before the base class paints.
 */
#include "HeaderCell.h"

#include "HeaderItem.h"
#include "HeaderMarkup.h"

#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/text/StyledText.h"

#include <QFontMetrics>

#include <QLabel>
#include <QPainter>
#include <cmath>

using namespace Qt::StringLiterals;

const QString HeaderCell::kUnreadMarkerImage = u"unread-marker.png"_s;

namespace {

constexpr int kPictureX = 20;
constexpr int kPictureY = 8;
// The picture's left edge at 20, its side of 50 and a gap of 5 make 75. Without a picture the text
// starts where the picture would.
constexpr int kColumnWithPicture = 75;
constexpr int kColumnWithoutPicture = 20;
constexpr int kTitleTop = 5;
constexpr int kTimeMargin = 5;
constexpr int kBackgroundCap = 5;
constexpr double kBackgroundAlpha = 0.85;

} // namespace

HeaderCell::HeaderCell(QWidget *parent)
    : TableMessageItemCell(parent), m_styledTextView(new BubbleTextView(this)),
      m_dogearView(new URLImageView(this)), m_blueDotView(new QLabel(this))
{
    const auto styles = GlobalStyleSheet::current();
    captionLabel()->setFont(SystemFont::systemFont(10));
    setLabelColor(captionLabel(), styles->headerStyledTextColor());
    m_styledTextView->setBackgroundColor(Qt::transparent);
    m_styledTextView->setTextColor(styles->headerStyledTextColor());
    // Mouse events pass through the text to the cell beneath, so a click on the message reaches
    // the row.
    m_styledTextView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dogearView->hide();
    m_blueDotView->setPixmap(QPixmap(Bundle::pathForResource(kUnreadMarkerImage)));
    m_blueDotView->setScaledContents(true);
    m_blueDotView->hide();
    setBackgroundColor(Qt::transparent);
}

int HeaderCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    // The height is the same for all rows; textHeight fits the message into what is left of it.
    Q_UNUSED(object)
    Q_UNUSED(width)
    return kRowHeight;
}

void HeaderCell::setObject(const TableItemPtr &object)
{
    TableMessageItemCell::setObject(object);
    setAccessoryType(AccessoryType::None);
    // A reused cell still holds the last row's picture. It is cleared before the early return and
    // the settings test, either of which may leave no new one.
    imageView()->setDefaultImage(QImage());
    imageView()->setUrlPath(QString());
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object);
    // For a null row or one of another type, what the previous row put into the text, dot and
    // corner mark is cleared.
    if (!item) {
        m_markup.clear();
        m_styledTextView->setHtml(QString());
        m_blueDotView->hide();
        m_dogearView->hide();
        return;
    }
    if (Settings::sharedInstance().showPicturesInHeaderView()) {
        imageView()->setDefaultImage(item->image());
        imageView()->setUrlPath(item->imageURL());
    }
    // An image still to be loaded counts too, so the space is kept for it. layoutSubviews chooses
    // the text column by this visibility.
    imageView()->setVisible(imageView()->hasImage() || !imageView()->urlPath().isEmpty());

    // The styled text view takes this label's place but borrows its font.
    detailTextLabel()->hide();
    m_styledTextView->setFont(detailTextLabel()->font());
    showMarkup();
    m_blueDotView->setVisible(item->unreadMessageCount() != 0);
    m_dogearView->setUrlPath(item->dogearUrl());
    m_dogearView->setVisible(!item->dogearUrl().isEmpty());
    // Passing false avoids building the text a second time, since showMarkup has just run.
    refreshCellStyleWithEmotify(false);
    setNeedsLayout();
}

void HeaderCell::showMarkup()
{
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object());
    m_markup = item ? HeaderMarkup::markupForItem(*item) : QString();
    m_styledTextView->setText(StyledText::textFromXHTML(m_markup, true, false));
}

void HeaderCell::prepareForReuse()
{
    TableMessageItemCell::prepareForReuse();
    imageView()->setDefaultImage(QImage());
    imageView()->setUrlPath(QString());
}

void HeaderCell::setBackgroundWithRow(int row, int sectionRows)
{
    Q_UNUSED(row)
    Q_UNUSED(sectionRows)
    m_background = StretchableImage(GlobalStyleSheet::current()->headerRowBackground(),
                                    kBackgroundCap, kBackgroundCap);
    update();
}

void HeaderCell::refreshCellStyleWithEmotify(bool emotify)
{
    const auto styles = GlobalStyleSheet::current();
    setLabelColor(captionLabel(), styles->headerStyledTextColor());
    m_styledTextView->setTextColor(styles->headerStyledTextColor());
    titleLabel()->setFont(styles->headerTitleFont());
    setLabelColor(titleLabel(), styles->headerTitleColor());
    setLabelColor(timestampLabel(), styles->headerTimestampColor());
    if (emotify)
        showMarkup();
}

int HeaderCell::textHeight(int width, int room) const
{
    // Two lines of the message as the text lays them out (an emoticon makes its line taller
    // than the font), fewer where the row has no room for two: a line is shown whole or not at
    // all, never cut through.
    StyledText *text = m_styledTextView->text();
    if (!text)
        return 0;
    const QMarginsF inset = m_styledTextView->contentInset();
    // Measuring needs the text at the width the box will have, so its current width is kept and
    // put back afterwards.
    const qreal saved = text->width();
    text->setWidth(std::max<qreal>(0, width - inset.left() - inset.right()));
    int height = 0;
    for (int lines = 2; lines >= 1; --lines) {
        // Rounding up keeps a fraction of a pixel from cutting the last line. With no inset, lines
        // of 17 and a room of 30, two lines need 34, so the loop goes on and settles on one line
        // of 17.
        height = int(std::ceil(inset.top() + text->heightOfLines(lines)));
        if (height <= room)
            break;
    }
    text->setWidth(saved);
    return height;
}

void HeaderCell::layoutSubviews()
{
    TableMessageItemCell::layoutSubviews();
    const QRect content = contentRect();
    const int left = content.left();
    const int top = content.top();
    const int contentWidth = content.width();

    int column = kColumnWithoutPicture;
    // isVisibleTo asks whether the picture would show if the cell did; isVisible would be false
    // while the cell itself is hidden and give the wrong column.
    if (imageView()->isVisibleTo(this)) {
        imageView()->setGeometry(left + kPictureX, top + kPictureY, kPictureSide, kPictureSide);
        column = kColumnWithPicture;
    } else {
        imageView()->setGeometry(QRect());
    }
    const int columnWidth = contentWidth - column;

    const int titleHeight = QFontMetrics(titleLabel()->font()).height();
    // y counts from the top of the content and moves down as each text is placed.
    int y = kTitleTop + titleHeight;
    if (!captionLabel()->text().isEmpty()) {
        const int captionHeight = QFontMetrics(captionLabel()->font()).height();
        captionLabel()->setGeometry(left + column, top + y, columnWidth, captionHeight);
        y += captionHeight;
    } else {
        captionLabel()->setGeometry(QRect());
    }
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object());
    if (item && !item->text().isEmpty()) {
        // In a content 68 high with a title of 17 and no caption, y is 22 and the message has a
        // room of 46.
        m_styledTextView->setGeometry(left + column, top + y, columnWidth,
                                      textHeight(columnWidth, content.height() - y));
    } else {
        m_styledTextView->setGeometry(QRect());
    }
    detailTextLabel()->setGeometry(m_styledTextView->geometry());

    timestampLabel()->setVisible(!isShowingDeleteConfirmation());
    // The label must take its size before its width is read, as both its own position and the
    // title's width depend on it. The width stays reserved while a delete confirmation hides the
    // time.
    timestampLabel()->adjustSize();
    const int timeWidth = timestampLabel()->width();
    timestampLabel()->move(left + contentWidth - (timeWidth + kTimeMargin), top + kTitleTop);
    // The 10 is the time's right margin of 5 plus a gap of 5. A column of 245 with a time 40 wide
    // leaves the title 195.
    titleLabel()->setGeometry(left + column, top + kTitleTop,
                              qMax(0, columnWidth - (timeWidth + 10)), titleHeight);

    m_dogearView->setGeometry(0, 0, kDogearSide, kDogearSide);
    // The mark sits in the corner of the cell itself, not of the content, and is raised so that
    // sibling views do not cover it.
    m_dogearView->raise();
    // The dot spans 3 to 15 from the left, clear of the picture at 20. In a height of 68 its top
    // is 34 - 6 = 28, which centres it.
    m_blueDotView->setGeometry(left + 3, top + content.height() / 2 - kDotSide / 2, kDotSide,
                               kDotSide);
}

void HeaderCell::paintEvent(QPaintEvent *event)
{
    // This runs at each paint, so the highlight is passed on just when it differs.
    if (m_styledTextView->isHighlighted() != isHighlighted())
        m_styledTextView->setHighlighted(isHighlighted());
    if (!m_background.isNull()) {
        // The block ends this painter before the base class paints: Qt allows one active painter
        // on a widget at a time, and the reduced opacity ends with it.
        QPainter painter(this);
        painter.setOpacity(kBackgroundAlpha);
        m_background.draw(painter, QRectF(rect()));
    }
    TableMessageItemCell::paintEvent(event);
}
