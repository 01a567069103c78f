#pragma once

// Builds content packages: the authoring tool's writer and the fixture maker of the test
// suite. A package is described by a PackageDescription; the writer lays the blocks out,
// computes every size, count and offset, and writes the trailer and signature. Overrides
// let a test write deliberately damaged packages (a wrong PackageSize, a huge count, an
// item pointing outside the file, ...).
//
// Layout chosen by the writer: item, mask and enter-sound data follow the records of their
// own table inside blocks 6, 7 and 8 (the table size fields cover records and data);
// melody data follows the melody records inside block 10; named data follows its
// directory in block 12.

#include "package/PackageTexts.h"
#include "package/Records.h"
#include "package/Trailer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane::pack {

using Bytes = std::vector<std::uint8_t>;

// Errors of the writer and the manifest: the text names the field or file concerned.
class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& what) : std::runtime_error(what) {}
};

// One of the trailer's blocks (Flash runtime, preview, settings banner, exit banner, logo,
// background). Empty Data = the block is absent. Compressed: the writer stores a zlib
// stream of Data; the engine expects the exit banner, logo and background compressed and
// the preview raw, but either can be written.
struct BlockSource {
    Bytes Data;
    bool Compressed = false;
};

// A table record with its data. The writer fills Offset, Size and CompressedSize; any
// field named in Overrides is written with the given value after that.
template <class RecordType>
struct DataRecord {
    RecordType Fields;
    Bytes Data;
    bool Compressed = false;
    std::map<std::string, std::int64_t> Overrides;
};

using ItemSource = DataRecord<TSaverItem>;
using MaskSource = DataRecord<TMaskRecord>;
using SoundSource = DataRecord<TEnterSoundRecord>;

// A named data entry. Name is padded with spaces to 16 characters (or cut) unless PadName
// is false, when it is stored as given (cut to 16). Offset and Size override the computed
// directory values.
struct NamedSource {
    std::string Name;
    Bytes Data;
    bool PadName = true;
    std::optional<std::int32_t> Offset;
    std::optional<std::int32_t> Size;
};

struct PackageDescription {
    // Settings defaults, flags, colours, picture types. The size, count, PackageSize and
    // FileLength fields are computed by the writer; whatever is set here for them is
    // ignored (use TrailerOverrides).
    TPackageTrailer Trailer = DefaultTrailer();
    TSCVarSizeInfo Texts;
    std::vector<ItemSource> Items;
    std::vector<ItemSource> Melodies;  // data offsets count from the start of the melody table
    std::vector<MaskSource> Masks;
    std::vector<SoundSource> EnterSounds;
    std::vector<NamedSource> Named;
    BlockSource FlashRuntime;
    BlockSource PreviewImage;
    BlockSource ConfigBanner;
    BlockSource ExitBanner;
    BlockSource Logo;
    BlockSource BackgroundImage;

    // Trailer fields (integer and byte fields, by their names) written as given after the
    // writer's own computation, e.g. {"PackageSize", 99999} or {"ItemCount", 0x7fffffff}.
    std::map<std::string, std::int64_t> TrailerOverrides;
    // The count stored at the head of the named data directory.
    std::optional<std::int32_t> NamedCountOverride;
    // The string block as raw bytes instead of the twenty texts.
    std::optional<Bytes> StringBlockOverride;

    static TPackageTrailer DefaultTrailer();
};

// Records with the engine's "use the setting" values: SizeMode, MaskIndex,
// EnterSoundIndex, ItemEffectSpeed -1, LabelFontSize -1, a transparent label.
TSaverItem DefaultItem();

Bytes ReadFileBytes(const std::string& path);          // throws PackError
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// Writes a temporary file in the target's folder and renames it over the target, so the
// target is either the old file or the new one. The permissions are `mode`, else those of
// the file replaced, else those of a new file (0666 less the umask). A symbolic link stays one (its target is replaced).
void WriteFileAtomically(const std::string& path, const Bytes& bytes, std::optional<unsigned> mode = std::nullopt);
Bytes Deflate(const Bytes& data);                      // zlib stream with header
// ".JPG" for "photos/a.jpg": the extension with its dot, upper case.
std::string TypeFromFileName(const std::string& path);

ItemSource ItemFromBytes(Bytes data, std::string type, bool compressed = false);
ItemSource ItemFromFile(const std::string& path, bool compressed = false);
MaskSource MaskFromBytes(Bytes data, std::uint8_t kind, bool compressed = false);
SoundSource SoundFromBytes(Bytes data, std::string ext, bool compressed = false);
NamedSource NamedBytes(std::string name, Bytes data);
NamedSource NamedInteger(std::string name, std::int32_t value);  // 4 bytes little-endian
NamedSource NamedText(std::string name, const std::string& text);

// An encoded picture of one colour (ARGB), for fixtures: format "PNG", "BMP", "JPG", "GIF".
Bytes MakePicture(int width, int height, std::uint32_t argb, const char* format = "PNG");

// The package bytes. engineLength is the length of the program the package is appended
// to; it only enters the stored FileLength. Throws PackError (a text over 65535 bytes, an
// unknown override name).
Bytes BuildPackage(const PackageDescription& description, std::int64_t engineLength = 0);

// The program a package goes after: the file at enginePath, or, when that file is a saver
// itself (it carries a package), its engine part; `wasSaver` tells which.
Bytes EngineBytes(const std::string& enginePath, bool* wasSaver = nullptr);

// Writes the package to path; with an engine path the package is appended to a copy of
// that program and the result is made executable.
void WritePackage(const PackageDescription& description, const std::string& path,
                  const std::string& enginePath = {});

}  // namespace lumivane::pack
