#pragma once

#include "Photo.h"

#include <QString>

// A numbered collection of photos for a photo viewer.
class PhotoSource
{
public:
    virtual ~PhotoSource() = default;
    virtual QString title() const = 0;
    virtual int numberOfPhotos() const = 0;
    // nullptr outside 0..numberOfPhotos-1.
    virtual PhotoPtr photoAtIndex(int index) const = 0;
};
