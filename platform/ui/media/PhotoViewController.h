#pragma once

#include "PhotoSource.h"
#include "platform/ui/controls/PagingScrollViewDataSource.h"
#include "platform/ui/navigation/ViewController.h"

#include <QImage>
#include <QPointer>

#include <memory>

class PagingScrollView;
class QLabel;

// A screen paging through the photos of a photo source, one filling the screen at a time over
// black, with the caption along the bottom. Pictures load through the image loader, so only
// its URL kinds are shown; the default image stands in for the others and while loading.
class PhotoViewController : public ViewController, public PagingScrollViewDataSource
{
    Q_OBJECT

public:
    explicit PhotoViewController(std::shared_ptr<PhotoSource> photoSource = nullptr,
                                 QObject *parent = nullptr);
    ~PhotoViewController() override;

    std::shared_ptr<PhotoSource> photoSource() const { return m_photoSource; }
    void setPhotoSource(std::shared_ptr<PhotoSource> photoSource);
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image) { m_defaultImage = image; }

    PhotoPtr centerPhoto() const;
    int centerPhotoIndex() const;
    void setCenterPhotoIndex(int index);

    PagingScrollView *scrollView() const { return m_scrollView; }
    QLabel *captionLabel() const { return m_caption; }

    int numberOfPagesInPagingScrollView(PagingScrollView *scrollView) override;
    QWidget *pagingScrollViewPageAtIndex(PagingScrollView *scrollView, int index) override;
    void pagingScrollViewDidChangePage(PagingScrollView *scrollView) override;

protected:
    void loadView() override;

private:
    void updateChrome();

    std::shared_ptr<PhotoSource> m_photoSource;
    QImage m_defaultImage;
    QPointer<PagingScrollView> m_scrollView;
    QPointer<QLabel> m_caption;
    int m_pendingIndex = 0;
};
