#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// Picture decoding through Qt's image readers (JPEG, PNG, GIF, BMP and whatever other
// image-format plugins are installed). Every result is a Bitmap32: 0xAARRGGBB, not
// premultiplied. JPEGs are turned upright by their EXIF orientation. A picture that cannot
// be decoded makes the call return false and leaves `out` empty; nothing throws.

// `formatHint` is a file extension with or without the dot ("GIF", ".jpg"), compared
// without regard to case; empty lets the reader recognise the format from the content. A
// hint the content contradicts does not stop the content's own format from being used.
bool DecodePicture(std::span<const std::uint8_t> bytes, Bitmap32& out, const std::string& formatHint = {});
// The same, for a picture that will be shown at `wanted` (upright) or smaller: a JPEG is
// then decoded at the smallest scale of the decoder that still covers `wanted` in both
// directions (never larger than the picture). Other formats decode at their full size.
bool DecodePicture(std::span<const std::uint8_t> bytes, Bitmap32& out, const std::string& formatHint, Size wanted);
// The file's extension, when it has one, is the hint.
bool DecodePicture(const std::string& path, Bitmap32& out);

// The whole-decode path below holds every frame of an animation at once, each a full
// 32-bit picture of the canvas size: a small GIF of many large frames would otherwise take
// gigabytes (3000 frames of 1024 x 768 are 9 GB). The animation ends with the frames that
// fit into both bounds; the first frame is always taken when the decoders accept its size.
inline constexpr std::int64_t kAnimationByteBudget = std::int64_t(128) << 20;
inline constexpr int kAnimationFrameLimit = 1000;

struct AnimationLimits {
    std::int64_t MaxBytes = kAnimationByteBudget;  // all decoded frames together
    int MaxFrames = kAnimationFrameLimit;
};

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
    // The limits ended the animation before its last frame.
    bool Truncated = false;
};

// A still picture gives one frame. Returns false when not even one frame decodes, or when
// the first frame is larger than the decoders accept (PictureTooLargeToDecode); a later
// frame that size ends the animation before it is decoded.
bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, AnimatedPicture& out,
                     const std::string& formatHint = {}, const AnimationLimits& limits = {});
bool DecodeAnimation(const std::string& path, AnimatedPicture& out, const AnimationLimits& limits = {});

// The most bytes one decoded picture may take, at 4 bytes a pixel: the decoders' own
// allocation limit, beyond which they refuse to decode.
std::int64_t DecodedPictureByteLimit();
// Whether the decoders would refuse a picture of this size (width x height x 4 bytes
// beyond DecodedPictureByteLimit).
bool PictureTooLargeToDecode(Size size);
// The largest picture file worth holding in memory to decode it. No format the decoders
// read stores a picture in much more than its decoded size (uncompressed formats hold at
// most 4 bytes a pixel, or 8 for 16-bit channels, which decode to 8 too), so a file above
// the decoded limit with room for headers and padding cannot give a picture they accept.
std::int64_t PictureFileByteLimit();
// The size a picture's header announces, read from the first bytes of its file (the head
// of a block still being read); none when these bytes do not tell. The hint as for
// DecodePicture.
std::optional<Size> PictureSizeFromHead(std::span<const std::uint8_t> head, const std::string& formatHint = {});
// Whether the first bytes of a picture file already show that the decoders will refuse
// it: its header announces a size beyond their limit, or it is a PNG or BMP, whose header
// lies wholly in its first bytes, and they cannot read that header (BMP headers beyond
// their own size limit are such). A head that does not tell is not refused: a JPEG's
// frame header may come after a long EXIF block.
bool PictureHeadRefused(std::span<const std::uint8_t> head, const std::string& formatHint = {});

// Whether a picture format is known for this file extension (with or without the dot, any
// letter case): the formats of the installed image readers.
bool DecoderKnowsExtension(const std::string& extension);

// Writes `bitmap` as a PNG file with its alpha channel. Returns false on failure.
bool EncodePng(const Bitmap32& bitmap, const std::string& path);

}  // namespace lumivane
