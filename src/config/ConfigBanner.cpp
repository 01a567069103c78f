/*
 * Extracts the banner block into memory, within the picture size limit and after a check of its
 * head, and decodes it to a QImage; a failed step gives a null image.
 */
#include "config/ConfigBanner.h"

#include <exception>

#include "common/Trace.h"
#include "package/Extract.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"
#include "platform/QtImage.h"

namespace lumivane {

QImage ReadConfigBanner(const PackageReader& package)
{
    // The size also tells whether a banner exists: zero or below means none, and no extraction is
    // tried.
    const std::int64_t size = package.Trailer().ConfigBannerSize;
    if (size <= 0)
        return {};
    try {
        ExtractControl control;
        control.MaxSize = PictureFileByteLimit();
        control.AcceptHead = [](std::span<const std::uint8_t> head) { return !PictureHeadRefused(head); };
        MemoryStream stream;
        if (ExtractBlockToStream(stream, package.Path(), false, size, size, package.Blocks().ConfigBanner, control)
            != ExtractResult::Done)
            return {};
        Bitmap32 picture;
        if (stream.Size() == 0 || !DecodePicture(stream.Bytes(), picture))
            return {};
        return ToQImage(picture);
    } catch (const std::exception& error) {
        Trace(std::string("Settings banner not read: ") + error.what());
        return {};
    }
}

}  // namespace lumivane
