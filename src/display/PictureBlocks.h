#pragma once

#include <functional>
#include <string>

#include "package/Extract.h"

namespace lumivane {

// How a package block that holds a picture is extracted into memory. The block is refused
// before it is read when its claimed size is beyond any picture file the decoders accept
// (PictureFileByteLimit), and after its head when the head shows that they will refuse it
// (PictureHeadRefused): a small zlib stream claiming gigabytes is never inflated. A head
// that does not tell is taken; the decoders judge the picture at the end.
// `cancelled`, when given, is polled between chunks.
ExtractControl PictureBlockControl(const std::string& formatHint, std::function<bool()> cancelled = {});

}  // namespace lumivane
