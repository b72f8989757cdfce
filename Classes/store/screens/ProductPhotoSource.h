#pragma once

#include "platform/ui/media/PhotoSource.h"
#include "platform/ui/tables/Model.h"

#include <QList>
#include <QSize>
#include <QString>

#include <climits>
#include <memory>

class ProductPhotoSource;

// One preview picture of a theme pack: its address (the same for every size), size and caption,
// and its place in the source that holds it.
class ProductPhoto : public Photo
{
public:
    ProductPhoto(const QString &URL, QSize size, const QString &caption) : Photo(URL, caption, size)
    {}
    static std::shared_ptr<ProductPhoto> initWithURL(const QString &URL, QSize size,
                                                     const QString &caption)
    {
        return std::make_shared<ProductPhoto>(URL, size, caption);
    }

    QString URLForVersion(int version) const
    {
        Q_UNUSED(version)
        return URL();
    }
    // INT_MAX until a source places the photo.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // Not owned: the source owns its photos.
    const ProductPhotoSource *photoSource() const { return m_photoSource; }
    void setPhotoSource(const ProductPhotoSource *source) { m_photoSource = source; }

private:
    int m_index = INT_MAX;
    const ProductPhotoSource *m_photoSource = nullptr;
};

// The gallery's photos, titled; an entry may be null (a place without a picture) and is then
// skipped. The photos are at hand when the source is made, so it is loaded at once; a load from
// the network drops them (the gallery never asks for one).
class ProductPhotoSource : public PhotoSource, public Model
{
public:
    // Load policy bit: from the network.
    static constexpr int kNetworkPolicy = 4;

    ProductPhotoSource(const QString &title, const QList<std::shared_ptr<ProductPhoto>> &photos);
    ~ProductPhotoSource() override;

    QString title() const override { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    int numberOfPhotos() const override { return int(m_photos.size()); }
    int maxPhotoIndex() const { return numberOfPhotos() - 1; }
    // nullptr outside the list or for a null entry.
    PhotoPtr photoAtIndex(int index) const override;

    bool isLoading() const override { return false; }
    bool isLoaded() const override { return m_hasPhotos; }
    void cancel() override {}
    void loadWithPolicy(int policy, bool more);
    void load(bool more) override { loadWithPolicy(0, more); }
    // Tells the delegates the photos are ready.
    void loadReady();

private:
    QString m_title;
    QList<std::shared_ptr<ProductPhoto>> m_photos;
    bool m_hasPhotos = true;
};
