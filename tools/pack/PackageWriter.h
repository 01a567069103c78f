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
//
// The package is written front to back as its data is read, never held whole: a table is
// first written as room of its size and filled in once its records' data has gone out.
// Data stored compressed is read and compressed ahead on worker threads, at most two
// pieces at a time, while the one before is written; data stored raw is copied from its
// file in chunks. A build therefore holds about two pieces of compressed data at a time,
// whatever the size of the package.

#include "package/PackageTexts.h"
#include "package/Records.h"
#include "package/Trailer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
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

// Where the bytes of a block, a record or a named entry come from: held in memory (Data),
// or read from a file (DataFile) or made (MakeData, e.g. a picture converted to another
// format) only when the writer comes to them, so that a package of many large files never
// has them all in memory. The first of MakeData, DataFile and Data that is set is used
// (with MakeData, DataFile may name what it is made from). MakeData may run on a worker
// thread.
struct DataSource {
    Bytes Data;
    std::string DataFile;
    std::function<Bytes()> MakeData;
};

// One of the trailer's blocks (Flash runtime, preview, settings banner, exit banner, logo,
// background). No bytes = the block is absent. Compressed: the writer stores a zlib stream
// of the bytes; the engine expects the exit banner, logo and background compressed and the
// preview raw, but either can be written.
struct BlockSource : DataSource {
    BlockSource() = default;
    BlockSource(Bytes data, bool compressed = false) : Compressed(compressed) { Data = std::move(data); }
    bool Compressed = false;
};

// A table record with its data. The writer fills Offset, Size and CompressedSize; any
// field named in Overrides is written with the given value after that.
template <class RecordType>
struct DataRecord : DataSource {
    RecordType Fields;
    bool Compressed = false;
    std::map<std::string, std::int64_t> Overrides;
};

using ItemSource = DataRecord<TSaverItem>;
using MaskSource = DataRecord<TMaskRecord>;
using SoundSource = DataRecord<TEnterSoundRecord>;

// A named data entry. Name is padded with spaces to 16 characters (or cut) unless PadName
// is false, when it is stored as given (cut to 16). Offset and Size override the computed
// directory values.
struct NamedSource : DataSource {
    std::string Name;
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
// The file is read when the package is written.
ItemSource ItemFromFile(const std::string& path, bool compressed = false);
MaskSource MaskFromBytes(Bytes data, std::uint8_t kind, bool compressed = false);
SoundSource SoundFromBytes(Bytes data, std::string ext, bool compressed = false);
NamedSource NamedBytes(std::string name, Bytes data);
NamedSource NamedInteger(std::string name, std::int32_t value);  // 4 bytes little-endian
NamedSource NamedText(std::string name, const std::string& text);

// An encoded picture of one colour (ARGB), for fixtures: format "PNG", "BMP", "JPG", "GIF".
Bytes MakePicture(int width, int height, std::uint32_t argb, const char* format = "PNG");

// Told before each file (each source with DataFile or MakeData) is written: how many went
// before, how many there are, and the file's name (or the piece's place in the
// description).
using WriteProgress = std::function<void(std::size_t done, std::size_t total, const std::string& name)>;

// The package bytes. engineLength is the length of the program the package is appended
// to; it only enters the stored FileLength. Throws PackError (a text over 65535 bytes, an
// unknown override name, a file that cannot be read).
Bytes BuildPackage(const PackageDescription& description, std::int64_t engineLength = 0);

// The program a package goes after: the file at enginePath, or, when that file is a saver
// itself (it carries a package), its engine part; `wasSaver` tells which.
Bytes EngineBytes(const std::string& enginePath, bool* wasSaver = nullptr);
// The length of that engine part, without reading the program.
std::int64_t EngineLength(const std::string& enginePath, bool* wasSaver = nullptr);

// Writes the package to path; with an engine path the package is appended to a copy of
// that program and the result is made executable. The file is written beside path and
// renamed over it when complete: a build that fails leaves what was there before and no
// temporary file. With `progress`, a build that takes more than a moment tells on it which
// file it is at.
void WritePackage(const PackageDescription& description, const std::string& path,
                  const std::string& enginePath = {}, std::ostream* progress = nullptr);
void WritePackage(const PackageDescription& description, const std::string& path, const std::string& enginePath,
                  const WriteProgress& progress);

// Progress on a stream once the work takes more than a moment: a line rewritten in place
// on a terminal, a line every few seconds elsewhere ("writing 12/256: photo-0012.jpg").
class ProgressLine {
public:
    ProgressLine(std::ostream& out, std::string verb);
    ~ProgressLine();
    void Step(std::size_t done, std::size_t total, const std::string& name);
    void Finish();

private:
    std::ostream& m_out;
    std::string m_verb;
    bool m_terminal;
    std::int64_t m_startedAt;
    std::int64_t m_shownAt = -100000;
    bool m_shown = false;
};

}  // namespace lumivane::pack
