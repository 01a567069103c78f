/*
 * Locates and parses a package that sits at the end of a file. The trailer is read first, counted
 * back from the file's end, and its sizes become absolute block positions from which the later
 * reads start. Reading the named data directory is a separate step; until it is done, lookups by
 * key find nothing. The file is opened anew for a read, while trailer, positions and directory
 * stay in the object between calls. A range that does not fit ends in a PackageError.
 */
#include "package/PackageReader.h"

#include "common/Trace.h"
#include "package/PackageError.h"
#include "package/PackageFile.h"

#include <array>
#include <cstring>
#include <utility>

namespace lumivane {

PackageReader::PackageReader(std::string path) : m_path(std::move(path)) {}

// Block positions and record counts mean nothing until ReadTrailer has succeeded, so the readers
// of directory, texts and tables call this first.
void PackageReader::RequireTrailer() const
{
    if (!m_haveTrailer)
        throw PackageError("the package trailer has not been read");
}

void PackageReader::ReadTrailer()
{
    PackageFile file(m_path);
    const std::int64_t length = file.Length();
    if (length < kTrailerAndSignatureSize)
        throw PackageError("the file is too short to hold a package");

    std::array<std::uint8_t, kTrailerAndSignatureSize> tail{};
    file.ReadAt(length - kTrailerAndSignatureSize, tail.data(), tail.size());
    // The signature takes the last bytes of the file, right after the trailer. Comparing it before
    // parsing turns away a file without a package before its size fields are used.
    if (std::memcmp(tail.data() + kTrailerSize, kSignature.data(), kSignatureSize) != 0)
        throw PackageError("the file carries no package signature");

    TPackageTrailer trailer = ParseTrailer(tail.data());
    // The stored length is not trusted; what counts is the file as it is now.
    trailer.FileLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX));

    // PackageSize counts the trailer and signature too, hence the lower bound. In a 10000-byte
    // file a PackageSize of 3000 puts the package start at 7000.
    if (trailer.PackageSize < kTrailerAndSignatureSize || trailer.PackageSize > length)
        throw PackageError("PackageSize " + std::to_string(trailer.PackageSize) + " does not fit the file");
    const std::int64_t packageStart = length - trailer.PackageSize;
    const std::int64_t trailerStart = length - kTrailerAndSignatureSize;

    // Each block starts where the previous one ends; none may be negative or reach into
    // the trailer.
    std::int64_t position = packageStart;
    // The calls must follow the order of the blocks in the file, since a start comes from the
    // sizes passed before it. From 7000, sizes 200, 0 and 50 give the starts 7000, 7200 and 7200
    // and leave position at 7250, so an empty block shares its start with the next one.
    auto next = [&](std::int64_t& start, std::int32_t size, const char* name) {
        if (size < 0)
            throw PackageError(std::string(name) + " is negative");
        if (!RangeFits(position, size, trailerStart))
            throw PackageError(std::string(name) + " runs beyond the end of the package");
        start = position;
        position += size;
    };
    PackageBlocks blocks;
    next(blocks.FlashRuntime, trailer.FlashRuntimeSize, "FlashRuntimeSize");
    next(blocks.PreviewImage, trailer.PreviewImageSize, "PreviewImageSize");
    next(blocks.ConfigBanner, trailer.ConfigBannerSize, "ConfigBannerSize");
    next(blocks.ExitBanner, trailer.ExitBannerStoredSize, "ExitBannerStoredSize");
    next(blocks.Logo, trailer.LogoStoredSize, "LogoStoredSize");
    next(blocks.ItemTable, trailer.ItemTableSize, "ItemTableSize");
    next(blocks.MaskTable, trailer.MaskTableSize, "MaskTableSize");
    next(blocks.EnterSoundTable, trailer.EnterSoundTableSize, "EnterSoundTableSize");
    next(blocks.BackgroundImage, trailer.BackgroundImageStoredSize, "BackgroundImageStoredSize");
    next(blocks.MelodyTable, trailer.MelodyTableSize, "MelodyTableSize");
    next(blocks.StringBlock, trailer.StringBlockSize, "StringBlockSize");
    // Only the start of the named data is known here; ReadNamedDataDirectory checks how far its
    // entries reach.
    blocks.NamedData = position;

    // Members change only after the checks have passed, so a throw above keeps the former state.
    // Entries of an earlier directory are dropped because their offsets belong to the old base.
    m_trailer = trailer;
    m_fileLength = length;
    m_packageStart = packageStart;
    m_trailerStart = trailerStart;
    m_blocks = blocks;
    m_named.clear();
    m_namedBase = blocks.NamedData;
    m_haveTrailer = true;
}

void PackageReader::ReadNamedDataDirectory()
{
    RequireTrailer();
    PackageFile file(m_path);
    std::uint8_t countBytes[4];
    if (!RangeFits(m_blocks.NamedData, 4, m_trailerStart))
        throw PackageError("the named data directory lies beyond the end of the package");
    file.ReadAt(m_blocks.NamedData, countBytes, 4);
    const std::int32_t count = ReadInt32LE(countBytes);
    // The product is taken in 64 bits so that a huge count cannot wrap round and slip through the
    // range check, which comes before the allocation.
    const std::int64_t directorySize = std::int64_t(count) * kNamedDataEntrySize;
    if (count < 0 || !RangeFits(m_blocks.NamedData + 4, directorySize, m_trailerStart))
        throw PackageError("named data count " + std::to_string(count) + " does not fit the package");

    std::vector<std::uint8_t> directory(static_cast<std::size_t>(directorySize));
    file.ReadAt(m_blocks.NamedData + 4, directory.data(), directory.size());
    TNamedDataLookupArray entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        entries.push_back(ParseNamedDataEntry(directory.data() + std::size_t(i) * kNamedDataEntrySize));
    m_named = std::move(entries);
    // Entry offsets count from the first byte after the directory. With no entries that is 4 bytes
    // after the start of the named data.
    m_namedBase = m_blocks.NamedData + 4 + directorySize;
}

// A string is a two-byte little-endian length followed by that many bytes. Length bytes 5 and 1
// mean 5 + 256 = 261 bytes, and position moves on by 263. An empty string still takes its two
// bytes. On a throw position stays where it was.
std::string ReadPackageString(const PackageFile& file, std::int64_t& position, std::int64_t limit)
{
    std::uint8_t lengthBytes[2];
    if (!RangeFits(position, 2, limit))
        throw PackageError("the string block runs beyond the end of the package");
    file.ReadAt(position, lengthBytes, 2);
    const std::int64_t length = lengthBytes[0] | (lengthBytes[1] << 8);
    if (!RangeFits(position + 2, length, limit))
        throw PackageError("the string block runs beyond the end of the package");
    std::string text(static_cast<std::size_t>(length), '\0');
    file.ReadAt(position + 2, text.data(), text.size());
    position += 2 + length;
    return text;
}

TSCVarSizeInfo PackageReader::ReadTexts() const
{
    RequireTrailer();
    PackageFile file(m_path);
    TSCVarSizeInfo texts;
    std::int64_t position = m_blocks.StringBlock;
    // The strings carry no index or name, so each one is found only by reading those before it. A
    // change of this order would put texts into the wrong fields.
    for (int field : kPackageTextFileOrder)
        texts.*(PackageTextFields()[field].Text) = ReadPackageString(file, position, m_trailerStart);
    return texts;
}

// Reads the table in one piece and parses it record by record. The number of bytes comes from
// count times recordSize, not from the table's size field in the trailer. A negative count throws;
// a count of zero gives an empty list without opening the file, though start must still fit.
template <class Record>
std::vector<Record> PackageReader::ReadTable(std::int64_t start, std::int32_t count, int recordSize,
                                             Record (*parse)(const std::uint8_t*), const char* what) const
{
    RequireTrailer();
    const std::int64_t bytes = std::int64_t(count) * recordSize;
    if (count < 0 || !RangeFits(start, bytes, m_trailerStart))
        throw PackageError(std::string(what) + " of " + std::to_string(count) +
                           " records runs beyond the end of the package");
    std::vector<Record> records;
    if (count == 0)
        return records;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    PackageFile(m_path).ReadAt(start, raw.data(), raw.size());
    records.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        records.push_back(parse(raw.data() + std::size_t(i) * recordSize));
    return records;
}

std::vector<TSaverItem> PackageReader::ReadItemTable() const
{
    return ReadTable(m_blocks.ItemTable, m_trailer.ItemCount, kSaverItemSize, &ParseSaverItem, "the item table");
}

std::vector<TMaskRecord> PackageReader::ReadMaskTable() const
{
    return ReadTable(m_blocks.MaskTable, m_trailer.MaskCount, kMaskRecordSize, &ParseMaskRecord, "the mask table");
}

std::vector<TEnterSoundRecord> PackageReader::ReadEnterSoundTable() const
{
    return ReadTable(m_blocks.EnterSoundTable, m_trailer.EnterSoundCount, kEnterSoundRecordSize,
                     &ParseEnterSoundRecord, "the enter-sound table");
}

// Melodies are stored in the same record layout as items, so the item parser and record size serve
// here too.
std::vector<TSaverItem> PackageReader::ReadMelodyTable() const
{
    return ReadTable(m_blocks.MelodyTable, m_trailer.MelodyCount, kSaverItemSize, &ParseSaverItem,
                     "the melody table");
}

// The first entry with a matching name wins if there are duplicates. The pointer leads into
// m_named and must not be kept across another ReadTrailer or ReadNamedDataDirectory, which replace
// the entries.
const TNamedDataEntry* PackageReader::FindNamedData(std::string_view key) const
{
    const std::string wanted = NamedDataKey(key);
    for (const TNamedDataEntry& entry : m_named)
        if (entry.Name == wanted)
            return &entry;
    return nullptr;
}

bool PackageReader::NamedDataExists(std::string_view key) const { return FindNamedData(key) != nullptr; }

std::vector<std::uint8_t> PackageReader::ReadNamedBytes(const TNamedDataEntry& entry) const
{
    PackageFile file(m_path);
    // With a base of 7500, an entry of offset 100 and size 50 covers 7600 up to 7650. The limit
    // here is the end of the file, not the start of the trailer.
    const std::int64_t position = m_namedBase + entry.Offset;
    if (entry.Offset < 0 || !RangeFits(position, entry.Size, file.Length()))
        throw PackageError("named data " + entry.Name + " lies beyond the end of the file");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.Size));
    file.ReadAt(position, bytes.data(), bytes.size());
    return bytes;
}

// A missing key leaves the stream untouched, but a found entry that cannot be read throws after
// the stream was emptied. Write leaves the position past the last byte, so it is set back to 0 for
// the reader.
bool PackageReader::ReadNamedStream(MemoryStream& stream, std::string_view key) const
{
    const TNamedDataEntry* entry = FindNamedData(key);
    if (!entry)
        return false;
    stream.Clear();
    const std::vector<std::uint8_t> bytes = ReadNamedBytes(*entry);
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
    return true;
}

bool PackageReader::ReadNamedString(std::string& text, std::string_view key) const
{
    const TNamedDataEntry* entry = FindNamedData(key);
    if (!entry)
        return false;
    text.clear();
    const std::vector<std::uint8_t> bytes = ReadNamedBytes(*entry);
    // The size comes from the entry, so zero bytes inside the text are kept.
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// A missing key leaves value as it was, so a default set by the caller survives. An entry of the
// wrong size also returns false, but sets value to 0.
bool PackageReader::ReadNamedInteger(std::int32_t& value, std::string_view key) const
{
    const TNamedDataEntry* entry = FindNamedData(key);
    if (!entry)
        return false;
    value = 0;
    if (entry->Size != 4) {
        Trace("Corrupted data while reading " + std::string(key));
        return false;
    }
    const std::vector<std::uint8_t> bytes = ReadNamedBytes(*entry);
    value = ReadInt32LE(bytes.data());
    return true;
}

// The trailer has to come first, as the other reads start from its positions. A PackageError from
// a step passes to the caller and no partial contents are returned. Without withTables the lists
// stay empty, while the trailer still holds their counts.
PackageContents ReadPackage(const std::string& path, bool withTables)
{
    PackageReader reader(path);
    reader.ReadTrailer();
    reader.ReadNamedDataDirectory();
    PackageContents contents;
    contents.Texts = reader.ReadTexts();
    if (withTables) {
        contents.Items = reader.ReadItemTable();
        // One slot per item, so the same index serves both lists.
        contents.ExtraItemData.resize(contents.Items.size());
        contents.Masks = reader.ReadMaskTable();
        contents.EnterSounds = reader.ReadEnterSoundTable();
        contents.Melodies = reader.ReadMelodyTable();
    }
    contents.Trailer = reader.Trailer();
    contents.Blocks = reader.Blocks();
    contents.PackageStart = reader.PackageStart();
    contents.Named = reader.NamedData();
    contents.NamedDataBase = reader.NamedDataBase();
    return contents;
}

}  // namespace lumivane
