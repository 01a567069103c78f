#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"

namespace lumivane {

// Picture decoding through Qt's image readers (JPEG, PNG, GIF, BMP and whatever other
// image-format plugins are installed). Every result is a Bitmap32: 0xAARRGGBB, not
// premultiplied. JPEGs are turned upright by their EXIF orientation. A picture that cannot
// be decoded makes the call return false and leaves `out` empty; nothing throws.

// `formatHint` is a file extension with or without the dot ("GIF", ".jpg"), compared
// without regard to case; empty lets the reader recognise the format from the content. A
// hint the content contradicts does not stop the content's own format from being used.
bool DecodePicture(const std::vector<std::uint8_t>& bytes, Bitmap32& out, const std::string& formatHint = {});
// The file's extension, when it has one, is the hint.
bool DecodePicture(const std::string& path, Bitmap32& out);

// Every frame of an animated picture (GIF), each already composed over the previous ones
// the way the reader renders them, so each frame is a complete picture of the same size.
struct AnimatedPicture {
    std::vector<Bitmap32> Frames;
    // How long each frame stays, as stored in the file (0 is possible; the player decides
    // what a zero delay means).
    std::vector<int> DelaysMs;
    // How many times the animation repeats after its first run; -1 repeats forever.
    int LoopCount = 0;
    // Some frame has a pixel that is not fully opaque.
    bool HasTransparency = false;
    // The colour of the first frame's transparent palette entry (opaque form); none when
    // the picture has no such entry. Other entries may have the same colour: the show
    // makes those transparent too.
    std::optional<Color32> TransparentColor;
};

// A still picture gives one frame. Returns false when not even one frame decodes.
bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, AnimatedPicture& out,
                     const std::string& formatHint = {});
bool DecodeAnimation(const std::string& path, AnimatedPicture& out);

// Whether a picture format is known for this file extension (with or without the dot, any
// letter case): the formats of the installed image readers.
bool DecoderKnowsExtension(const std::string& extension);

// Writes `bitmap` as a PNG file with its alpha channel. Returns false on failure.
bool EncodePng(const Bitmap32& bitmap, const std::string& path);

}  // namespace lumivane
