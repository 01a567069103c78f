/*
 * Describes the fixed-size record near the end of a package and converts it between raw bytes and
 * a struct. The row list LUMIVANE_TRAILER_FIELDS is expanded twice: here into the members of
 * TPackageTrailer, and in TrailerFields into the table that ParseTrailer and SerializeTrailer both
 * use. A field therefore gets its member and its place in the bytes from the same row, and a new
 * field needs only a new row. The signature is not part of the record, and neither function
 * handles it.
 */
#pragma once

#include "package/RecordFields.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumivane {

// The package ends with the 520-byte trailer and the 10-byte signature, so the trailer
// starts 530 bytes before the end of the file.
inline constexpr int kTrailerSize = 520;
// The view counts the ten characters only, without the literal's terminating zero.
inline constexpr std::string_view kSignature = "KORDex.sig";
// Written as a number of its own, so it must be changed together with kSignature if that text ever
// changes length.
inline constexpr int kSignatureSize = 10;
// 520 + 10 = 530. In a package of 10000 bytes the trailer starts at 9470 and the signature at
// 9990; a file shorter than 530 bytes cannot hold both.
inline constexpr int kTrailerAndSignatureSize = kTrailerSize + kSignatureSize;

// The rows of TPackageTrailer: kind, name, offset from the trailer's first byte, length.
// Bytes not listed (64..67, 157..207, 220..223 and the padding) are not read and are
// written as zero.
#define LUMIVANE_TRAILER_FIELDS(X)               \
    X(Int32, PackageSize, 0, 4)                  \
    X(Int32, FileLength, 4, 4)                   \
    X(Int32, ItemCount, 8, 4)                    \
    X(Int32, MelodyCount, 12, 4)                 \
    X(Int32, MaskCount, 16, 4)                   \
    X(Int32, Seconds, 20, 4)                     \
    X(Int32, DisplayOrder, 24, 4)                \
    X(Int32, ItemTableSize, 28, 4)               \
    X(Int32, BackgroundImageStoredSize, 32, 4)   \
    X(Int32, BackgroundImageSize, 36, 4)         \
    X(Int32, MaskTableSize, 40, 4)               \
    X(Int32, PreviewImageSize, 44, 4)            \
    X(Int32, MelodyTableSize, 48, 4)             \
    X(Int32, StringBlockSize, 52, 4)             \
    X(Int32, ConfigBannerSize, 56, 4)            \
    X(Int32, FlashRuntimeSize, 60, 4)            \
    X(Int32, ExitBannerStoredSize, 68, 4)        \
    X(Int32, ExitBannerSize, 72, 4)              \
    X(Int32, LogoSize, 76, 4)                    \
    X(Int32, LogoStoredSize, 80, 4)              \
    X(Int32, EnterSoundTableSize, 84, 4)         \
    X(Int32, EnterSoundCount, 88, 4)             \
    X(Int32, BackgroundColor, 92, 4)             \
    X(Int32, BackgroundColor2, 96, 4)            \
    X(Int32, GradientStyle, 100, 4)              \
    X(Int32, BackgroundImageMode, 104, 4)        \
    X(Byte, DesktopBackground, 108, 1)           \
    X(Byte, RandomColors, 109, 1)                \
    X(Byte, RandomGradient, 110, 1)              \
    X(Byte, NewBackgroundPerItem, 111, 1)        \
    X(Int32, Stretch, 112, 4)                    \
    X(Byte, Loop, 116, 1)                        \
    X(Byte, Mute, 117, 1)                        \
    X(Byte, ShuffleMelody, 118, 1)               \
    X(Byte, DesktopStart, 119, 1)                \
    X(Byte, IntroItem, 120, 1)                   \
    X(Byte, MuteVideo, 121, 1)                   \
    X(Byte, AllowCustomPlaylist, 122, 1)         \
    X(Byte, PlayOneRandom, 123, 1)               \
    X(Byte, ExitMouseMove, 124, 1)               \
    X(Byte, ExitMouseButton, 125, 1)             \
    X(Byte, ExitKeyboard, 126, 1)                \
    X(Byte, ExitESC, 127, 1)                     \
    X(Byte, DisableTwoMonitors, 128, 1)          \
    X(Byte, WallpaperKey, 129, 1)                \
    X(Byte, HideGeneralTab, 130, 1)              \
    X(Byte, HidePositionTab, 131, 1)             \
    X(Byte, HideEffectsTab, 132, 1)              \
    X(Byte, HideSoundTab, 133, 1)                \
    X(Byte, HideBehaviorTab, 134, 1)             \
    X(Byte, HideFeaturesTab, 135, 1)             \
    X(Int32, EffectSpeed, 136, 4)                \
    X(Byte, ZoomPan, 140, 1)                     \
    X(Byte, ZoomRotate, 141, 1)                  \
    X(Chars, BackgroundImageType, 142, 5)        \
    X(Chars, ExitBannerType, 147, 5)             \
    X(Chars, LogoType, 152, 5)                   \
    X(Int32, LogoPosition, 208, 4)               \
    X(Int32, LogoOffsetX, 212, 4)                \
    X(Int32, LogoOffsetY, 216, 4)                \
    X(Byte, AllowPresentationMode, 224, 1)       \
    X(Byte, AutoUpdates, 225, 1)                 \
    X(Int32, RssFeedOrder, 228, 4)               \
    X(Int32, RssTransparentBox, 232, 4)          \
    X(Int32, RssPosition, 236, 4)                \
    X(Int32, RssMargin, 240, 4)                  \
    X(Byte, RssAntialiased, 244, 1)              \
    X(Byte, RssShadow, 245, 1)                   \
    X(Int32, RssFontColor, 248, 4)               \
    X(ShortString, RssFontName, 252, 250)        \
    X(Byte, RssItalic, 503, 1)                   \
    X(Byte, RssBold, 504, 1)                     \
    X(Int32, RssFontSize, 508, 4)                \
    X(Byte, KeepPreviousPictures, 512, 1)        \
    X(Byte, HideClock, 513, 1)                   \
    X(Byte, HideCalendar, 514, 1)                \
    X(Byte, DisableRSS, 515, 1)                  \
    X(Byte, DisableAutoupdate, 516, 1)

// The package trailer: block sizes, table counts, the author's setting defaults and the
// package flags. Byte flags are 0 for false and anything else for true.
struct TPackageTrailer {
    // Each row declares one member, in row order. The struct must not be copied to or from the
    // file as a block: bytes 64..67 have no member, so ExitBannerStoredSize, at offset 68 in the
    // file, does not sit at the same place in memory.
    LUMIVANE_TRAILER_FIELDS(LUMIVANE_DECLARE_FIELD)
};

// The span refers to a static table built on the first call, so it may be kept for the life of the
// program.
std::span<const FieldInfo<TPackageTrailer>> TrailerFields();

// The pointer carries no length and the result has no way to report a short buffer, so the caller
// must make sure that all 520 bytes are there. The last row lies at offset 516.
TPackageTrailer ParseTrailer(const std::uint8_t* bytes);  // kTrailerSize bytes
// Parsing and then serializing does not have to give back identical bytes: a nonzero byte at an
// unlisted offset, such as 64, has no member to live in and comes out as zero.
std::array<std::uint8_t, kTrailerSize> SerializeTrailer(const TPackageTrailer& trailer);

}  // namespace lumivane
