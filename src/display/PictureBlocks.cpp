/*
 * Sets the size limit, head check and cancellation for extracting picture blocks.
 */
#include "display/PictureBlocks.h"

#include <utility>

#include "platform/ImageDecoder.h"

namespace lumivane {

ExtractControl PictureBlockControl(const std::string& formatHint, std::function<bool()> cancelled)
{
    ExtractControl control;
    control.Cancelled = std::move(cancelled);
    control.MaxSize = PictureFileByteLimit();
    // The hint is captured by value because the returned control may outlive the caller's string.
    control.AcceptHead = [formatHint](std::span<const std::uint8_t> head) {
        return !PictureHeadRefused(head, formatHint);
    };
    return control;
}

}  // namespace lumivane
