#pragma once

#include <QByteArray>
#include <QImage>
#include <string>

#include "common/Bitmap32.h"

namespace lumivane {

// Conversions between bitmaps and Qt images, for the platform layer's own use: nothing
// above it sees a QImage. ToQImage gives a QImage::Format_ARGB32 deep copy; FromQImage
// takes any format (converting when it is not Format_ARGB32). A null image gives an empty
// bitmap.
QImage ToQImage(const Bitmap32& bitmap);
Bitmap32 FromQImage(const QImage& image);

// The image reader's format name for a file extension or hint (".JPEG", "jpg", "GIF"):
// lower case, without the dot; "jpeg" is "jpg".
QByteArray FormatFromHint(const std::string& hint);

}  // namespace lumivane
