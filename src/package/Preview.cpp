/*
 * Finds the preview picture by working back from the end of the program file, then passes its
 * position and size to the extraction functions. Both public functions start with LocatePreview,
 * which turns every failure into an empty result; one then returns bytes, the other a file path.
 */
#include "package/Preview.h"

#include "package/Extract.h"
#include "package/PackageFile.h"
#include "package/TempFolder.h"
#include "package/Trailer.h"

#include <array>
#include <cstring>
#include <optional>

namespace lumivane {

namespace {

struct PreviewBlock {
    std::int64_t Position = 0;
    std::int64_t Size = 0;
};

// Reads the trailer and the signature and locates block 2; nothing when the file carries
// no package or no preview picture, or the block does not lie inside the file.
std::optional<PreviewBlock> LocatePreview(const std::string& programFile)
{
    try {
        PackageFile file(programFile);
        const std::int64_t length = file.Length();
        if (length < kTrailerAndSignatureSize)
            return std::nullopt;
        std::array<std::uint8_t, kTrailerAndSignatureSize> tail{};
        file.ReadAt(length - kTrailerAndSignatureSize, tail.data(), tail.size());
        // The signature follows the trailer as the last bytes of the file; no trailer field is
        // used until it matches.
        if (std::memcmp(tail.data() + kTrailerSize, kSignature.data(), kSignatureSize) != 0)
            return std::nullopt;
        const TPackageTrailer trailer = ParseTrailer(tail.data());
        if (trailer.PreviewImageSize <= 0 || trailer.FlashRuntimeSize < 0 || trailer.PackageSize < 0 ||
            trailer.PackageSize > length)
            return std::nullopt;
        // With a 10000-byte file, PackageSize 4000 and FlashRuntimeSize 1000, the package starts
        // at 6000 and the picture at 7000.
        const PreviewBlock block{length - trailer.PackageSize + trailer.FlashRuntimeSize, trailer.PreviewImageSize};
        if (!RangeFits(block.Position, block.Size, length))
            return std::nullopt;
        return block;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> ReadPreviewPicture(const std::string& programFile)
{
    const std::optional<PreviewBlock> block = LocatePreview(programFile);
    if (!block)
        return {};
    MemoryStream stream;
    ExtractBlockToStream(stream, programFile, false, block->Size, 0, block->Position);
    return std::move(stream.Bytes());
}

std::string ExtractPreviewPicture(const std::string& programFile)
{
    const std::optional<PreviewBlock> block = LocatePreview(programFile);
    if (!block)
        return {};
    try {
        // The name is appended directly, so the folder text must already end in a separator. The
        // name is fixed, so calls sharing a folder share the file.
        const std::string target = GetTempFolder() + "SSIMG.BMP";
        ExtractBlockToFile(programFile, target, false, block->Size, 0, block->Position);
        return target;
    } catch (...) {
        return {};
    }
}

}  // namespace lumivane
