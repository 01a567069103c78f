#pragma once

#include "package/MemoryStream.h"
#include "package/PackageTexts.h"
#include "package/Records.h"
#include "package/Trailer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class PackageFile;

// Absolute file positions of the twelve blocks, each the previous one plus its size.
struct PackageBlocks {
    std::int64_t FlashRuntime = 0;     // 1
    std::int64_t PreviewImage = 0;     // 2
    std::int64_t ConfigBanner = 0;     // 3
    std::int64_t ExitBanner = 0;       // 4
    std::int64_t Logo = 0;             // 5
    std::int64_t ItemTable = 0;        // 6
    std::int64_t MaskTable = 0;        // 7
    std::int64_t EnterSoundTable = 0;  // 8
    std::int64_t BackgroundImage = 0;  // 9
    std::int64_t MelodyTable = 0;      // 10
    std::int64_t StringBlock = 0;      // 11
    std::int64_t NamedData = 0;        // 12
};

// Reads the content package appended to a program file. The reader keeps the path, never
// a handle: each operation opens the file, reads what it needs and closes it again, and
// the package is never read as a whole.
//
// Every position and size taken from the file is checked against the file with 64-bit
// arithmetic before anything is allocated or read; whatever does not fit throws
// PackageError (the one error type of package reading). Structures (texts, tables, the
// directory) must lie before the trailer; data blocks inside the file.
//
// Typical use, in this order: ReadTrailer, ReadNamedDataDirectory, ReadTexts, then in show
// runs ReadItemTable / ReadMaskTable / ReadEnterSoundTable / ReadMelodyTable.
class PackageReader {
public:
    explicit PackageReader(std::string path);

    // Reads the trailer and the signature, puts the actual file length into FileLength
    // (the stored value is ignored) and locates the blocks. Throws PackageError for a
    // file shorter than 530 bytes, a wrong signature, a PackageSize outside the file, a
    // negative block size or blocks that run into the trailer.
    void ReadTrailer();

    // Reads the named data directory at block 12 and fixes the data base position.
    void ReadNamedDataDirectory();

    // Reads the twenty texts of the string block in their file order.
    TSCVarSizeInfo ReadTexts() const;

    // The tables: exactly Count records each from the start of the table's block.
    std::vector<TSaverItem> ReadItemTable() const;
    std::vector<TMaskRecord> ReadMaskTable() const;
    std::vector<TEnterSoundRecord> ReadEnterSoundTable() const;
    std::vector<TSaverItem> ReadMelodyTable() const;

    const std::string& Path() const { return m_path; }
    const TPackageTrailer& Trailer() const { return m_trailer; }
    std::int64_t FileLength() const { return m_fileLength; }
    std::int64_t PackageStart() const { return m_packageStart; }
    const PackageBlocks& Blocks() const { return m_blocks; }

    // Absolute positions of record data: items, masks and enter sounds count from
    // PackageStart, melodies from the start of the melody table.
    std::int64_t DataPosition(const TSaverItem& item) const { return m_packageStart + item.Offset; }
    std::int64_t DataPosition(const TMaskRecord& mask) const { return m_packageStart + mask.Offset; }
    std::int64_t DataPosition(const TEnterSoundRecord& sound) const { return m_packageStart + sound.Offset; }
    std::int64_t MelodyPosition(const TSaverItem& melody) const { return m_blocks.MelodyTable + melody.Offset; }

    // Named data. Keys are padded with spaces to 16 characters or cut to their first 16,
    // compared exactly and case-sensitively; the first match in directory order wins.
    const TNamedDataLookupArray& NamedData() const { return m_named; }
    std::int64_t NamedDataBase() const { return m_namedBase; }
    const TNamedDataEntry* FindNamedData(std::string_view key) const;
    bool NamedDataExists(std::string_view key) const;
    // On success the stream holds exactly the entry's bytes, positioned at 0. A missing key
    // returns false and leaves the output untouched. An entry whose data does not lie
    // inside the file throws PackageError.
    bool ReadNamedStream(MemoryStream& stream, std::string_view key) const;
    bool ReadNamedString(std::string& text, std::string_view key) const;
    // The entry's 4 bytes as a signed little-endian integer. value becomes 0 first when the
    // key exists; an entry not exactly 4 bytes long traces "Corrupted data while reading "
    // + key and returns false.
    bool ReadNamedInteger(std::int32_t& value, std::string_view key) const;

private:
    std::vector<std::uint8_t> ReadNamedBytes(const TNamedDataEntry& entry) const;
    template <class Record>
    std::vector<Record> ReadTable(std::int64_t start, std::int32_t count, int recordSize,
                                  Record (*parse)(const std::uint8_t*), const char* what) const;
    void RequireTrailer() const;

    std::string m_path;
    bool m_haveTrailer = false;
    TPackageTrailer m_trailer;
    std::int64_t m_fileLength = 0;
    std::int64_t m_packageStart = 0;
    std::int64_t m_trailerStart = 0;
    PackageBlocks m_blocks;
    TNamedDataLookupArray m_named;
    std::int64_t m_namedBase = 0;
};

// Reads one text of the string block at position: a 16-bit unsigned length and that many
// bytes. Advances position; throws PackageError when the text would pass limit.
std::string ReadPackageString(const PackageFile& file, std::int64_t& position, std::int64_t limit);

// Everything the reading step takes from the package, for tools and tests that want it in
// one call (the saver window runs the steps itself with its own work in between).
struct PackageContents {
    TPackageTrailer Trailer;
    PackageBlocks Blocks;
    std::int64_t PackageStart = 0;
    TSCVarSizeInfo Texts;
    TNamedDataLookupArray Named;
    std::int64_t NamedDataBase = 0;
    std::vector<TSaverItem> Items;
    std::vector<TExtraIMGData> ExtraItemData;
    std::vector<TMaskRecord> Masks;
    std::vector<TEnterSoundRecord> EnterSounds;
    std::vector<TSaverItem> Melodies;
};

// Throws PackageError. withTables false reads what a settings run reads (trailer,
// directory, texts).
PackageContents ReadPackage(const std::string& path, bool withTables = true);

}  // namespace lumivane
