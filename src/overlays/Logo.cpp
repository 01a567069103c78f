/*
 * Reads the logo's block from the package into memory and decodes it, giving a bitmap or nothing.
 * The sizes and then the type are checked before anything is extracted, the type selects the
 * decoder, and the alpha is settled last according to the format. Standard exceptions on the way
 * are traced and end as no logo, like the other failures.
 */
#include "overlays/Logo.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "common/Trace.h"
#include "package/Extract.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"

namespace lumivane {

namespace {

// A logo is a small picture; anything beyond this is not read (a decompression bomb or a
// broken size must not take the machine's memory).
constexpr std::int64_t kMaxLogoBytes = 64 << 20;

// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

std::optional<Bitmap32> LoadLogo(const PackageReader& package, const TPackageTrailer& trailer)
{
    if (trailer.LogoStoredSize <= 0 || trailer.LogoSize <= 0 || trailer.LogoSize > kMaxLogoBytes)
        return std::nullopt;
    try {
        const std::string type = Upper(trailer.LogoType);
        std::string hint;
        // The dot is dropped to form the decoder's hint: ".png" becomes "PNG", while ".jpg" and
        // ".jpeg" both become "JPG".
        if (type == ".GIF" || type == ".PNG" || type == ".BMP")
            hint = type.substr(1);
        else if (type == ".JPG" || type == ".JPEG")
            hint = "JPG";
        else
            return std::nullopt;
        MemoryStream stream;
        ExtractBlockToStream(stream, package.Path(), true, trailer.LogoSize, trailer.LogoStoredSize,
                             package.Blocks().Logo);
        if (stream.Size() == 0)
            return std::nullopt;

        if (hint == "GIF") {
            AnimatedPicture gif;
            if (!DecodeAnimation(stream.Bytes(), gif, hint) || gif.Frames.empty() || gif.Frames[0].IsEmpty())
                return std::nullopt;
            // Just the first frame is used; gif must stay alive for its TransparentColor below.
            Bitmap32 logo = std::move(gif.Frames[0]);
            // Transparent pixels and every other pixel of the transparent colour go; the
            // rest is opaque.
            for (int y = 0; y < logo.Height(); ++y)
                for (Color32* p = logo.Row(y); p != logo.Row(y) + logo.Width(); ++p) {
                    // A pixel becomes 0 only if the GIF names a transparent colour; without one,
                    // even a pixel of alpha 0 turns opaque.
                    const Color32 opaque = *p | 0xFF000000u;
                    const bool transparent = AlphaOf(*p) == 0 || (gif.TransparentColor && opaque == *gif.TransparentColor);
                    *p = transparent && gif.TransparentColor ? 0 : opaque;
                }
            return logo;
        }
        Bitmap32 logo;
        if (!DecodePicture(stream.Bytes(), logo, hint) || logo.IsEmpty())
            return std::nullopt;
        if (hint != "PNG")
            logo.SetAlpha(255);
        return logo;
    } catch (const std::exception& error) {
        Trace(std::string("Logo not read: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace lumivane
