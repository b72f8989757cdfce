/*
 * Holds a gallery's photos in a fixed order, gives each one its index and a pointer back to the
 * source, and hands them out by index.
 */
#include "ProductPhotoSource.h"

ProductPhotoSource::ProductPhotoSource(const QString &title,
                                       const QList<std::shared_ptr<ProductPhoto>> &photos)
    : m_title(title), m_photos(photos)
{
    for (int i = 0; i < m_photos.size(); ++i) {
        if (!m_photos.at(i))
            continue;
        m_photos.at(i)->setPhotoSource(this);
        m_photos.at(i)->setIndex(i);
    }
    loadReady();
}

ProductPhotoSource::~ProductPhotoSource()
{
    // Photos are shared and may outlive the source, so their plain pointer to it is cleared here.
    // One that another source has claimed since is left alone.
    for (const auto &photo : std::as_const(m_photos)) {
        if (photo && photo->photoSource() == this)
            photo->setPhotoSource(nullptr);
    }
}

PhotoPtr ProductPhotoSource::photoAtIndex(int index) const
{
    if (index < 0 || index >= m_photos.size())
        return nullptr;
    return m_photos.at(index);
}

void ProductPhotoSource::loadWithPolicy(int policy, bool more)
{
    Q_UNUSED(more)
    if (!(policy & kNetworkPolicy))
        return;
    didStartLoad();
    m_photos.clear();
    m_hasPhotos = false;
    didFinishLoad();
}

void ProductPhotoSource::loadReady()
{
    didFinishLoad();
}
