/*
 * Shows the photos of a source as pages and keeps a caption in step with the current one. The
 * controller is the paging view's data source: it supplies the page count and one image view for
 * each index, and is told when the page changes. Changes of source, index or page end in
 * updateChrome, which reads the centre photo again. Until loadView has run, the wanted index is
 * held in m_pendingIndex.
 */
#include "PhotoViewController.h"

#include "URLImageView.h"
#include "platform/ui/controls/PagingScrollView.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

// The screen's view: the pages fill it and the caption sits along its bottom.
class PhotoScreenView : public QWidget
{
public:
    // Neither pointer may be null, as resizeEvent uses both unchecked.
    PhotoScreenView(PagingScrollView *pages, QLabel *caption) : m_pages(pages), m_caption(caption)
    {
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_pages->setGeometry(rect());
        // The caption takes the bottom 44: in a view 480 high it starts at 436. Raising it keeps
        // it above the pages.
        m_caption->setGeometry(0, height() - 44, width(), 44);
        m_caption->raise();
    }

private:
    PagingScrollView *m_pages;
    QLabel *m_caption;
};

} // namespace

PhotoViewController::PhotoViewController(std::shared_ptr<PhotoSource> photoSource, QObject *parent)
    : ViewController(parent), m_photoSource(std::move(photoSource))
{
    if (m_photoSource)
        setTitle(m_photoSource->title());
}

PhotoViewController::~PhotoViewController() = default;

void PhotoViewController::setPhotoSource(std::shared_ptr<PhotoSource> photoSource)
{
    m_photoSource = std::move(photoSource);
    setTitle(m_photoSource ? m_photoSource->title() : QString());
    m_pendingIndex = 0;
    if (m_scrollView)
        m_scrollView->reloadData();
    updateChrome();
}

void PhotoViewController::loadView()
{
    auto *pages = new PagingScrollView;
    auto *caption = new QLabel;
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 150); color: white;"));
    auto *view = new PhotoScreenView(pages, caption);
    // As children of the view, both are deleted with it, and the QPointer members then become
    // null.
    pages->setParent(view);
    caption->setParent(view);
    // Stored before the data source is set, so a page change reported during setup would already
    // find both widgets.
    m_scrollView = pages;
    m_caption = caption;
    setView(view);
    pages->setDataSource(this);
    // Applies an index chosen before the view existed.
    pages->setCurrentPageIndex(m_pendingIndex);
    updateChrome();
}

PhotoPtr PhotoViewController::centerPhoto() const
{
    return m_photoSource ? m_photoSource->photoAtIndex(centerPhotoIndex()) : nullptr;
}

int PhotoViewController::centerPhotoIndex() const
{
    // Once there is a scroll view its own index counts, because paging by hand does not update
    // m_pendingIndex.
    return m_scrollView ? m_scrollView->currentPageIndex() : m_pendingIndex;
}

void PhotoViewController::setCenterPhotoIndex(int index)
{
    m_pendingIndex = index;
    if (m_scrollView)
        m_scrollView->setCurrentPageIndex(index);
    updateChrome();
}

int PhotoViewController::numberOfPagesInPagingScrollView(PagingScrollView *)
{
    return m_photoSource ? m_photoSource->numberOfPhotos() : 0;
}

QWidget *PhotoViewController::pagingScrollViewPageAtIndex(PagingScrollView *, int index)
{
    const PhotoPtr photo = m_photoSource ? m_photoSource->photoAtIndex(index) : nullptr;
    auto *image = new URLImageView;
    // The default image is handed over when the page is made; a later setDefaultImage does not
    // reach pages that already exist.
    image->setDefaultImage(m_defaultImage);
    if (photo)
        image->setUrlPath(photo->URL());
    return image;
}

void PhotoViewController::pagingScrollViewDidChangePage(PagingScrollView *)
{
    updateChrome();
}

void PhotoViewController::updateChrome()
{
    // Nothing to update before loadView or after the view is gone.
    if (!m_caption)
        return;
    const PhotoPtr photo = centerPhoto();
    m_caption->setText(photo ? photo->caption() : QString());
    // Hidden when empty, or the label's dark strip would still cover the picture.
    m_caption->setVisible(photo && !photo->caption().isEmpty());
}
