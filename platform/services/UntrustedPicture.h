#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decoding a picture that came from outside (a download, a third party's reply), the one way:
// PNG, JPEG or GIF as recognised from the bytes themselves, whatever a name or a header claims;
// the declared size checked against the cap before any pixel is decoded; and only a picture that
// decodes whole, at its declared size, is accepted. Any thread.
namespace UntrustedPicture {

// The picture, or a null image when the bytes are broken, not such a picture, or larger than
// `maximumSize` on either side.
QImage decode(const QByteArray &bytes, QSize maximumSize);

} // namespace UntrustedPicture
