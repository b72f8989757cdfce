#pragma once

#include "platform/ui/styles/StretchableImage.h"
#include "platform/ui/tables/TableMessageItemCell.h"

#include <QPointer>

class BubbleTextView;
class QLabel;
class URLImageView;

// Draws an inbox row, 68 points high: the recipient's picture, the title with the time at its
// right, two lines of the newest message as styled text (emoticons, and the error or
// no-connection line in front), the unread dot at the left and the chat service's corner mark.
// Every value comes from the row (HeaderItem); nothing is read from the store. Giving a cell a
// row always fills it again, the same row included, so a reload shows a changed setting or
// network state.
//
// Threading: main thread only; the table owns and reuses the cell.
class HeaderCell : public TableMessageItemCell
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 68;
    static constexpr int kDogearSide = 23;
    static constexpr int kDotSide = 12;
    static constexpr int kPictureSide = 50;
    static const QString kUnreadMarkerImage;

    explicit HeaderCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);

    void setObject(const TableItemPtr &object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    // The style sheet's row background, stretched with caps of 5 and 5 (both arguments unused).
    void setBackgroundWithRow(int row, int sectionRows);
    // Applies the current style sheet's colours and fonts; with `emotify` also builds the text
    // again (after a theme change, the same markup as a fill).
    void refreshCellStyleWithEmotify(bool emotify);

    BubbleTextView *styledTextView() const { return m_styledTextView; }
    URLImageView *dogearView() const { return m_dogearView; }
    QLabel *blueDotView() const { return m_blueDotView; }
    // The markup the text view shows.
    QString markup() const { return m_markup; }
    const StretchableImage &background() const { return m_background; }

protected:
    // Draws the background picture; the text view follows the row's highlight.
    void paintEvent(QPaintEvent *event) override;

private:
    // The height of the message text box: whole laid-out lines, two when the room allows.
    int textHeight(int width, int room) const;
    void showMarkup();

    BubbleTextView *m_styledTextView;
    URLImageView *m_dogearView;
    QLabel *m_blueDotView;
    StretchableImage m_background;
    QString m_markup;
};
