// Fuzz target: a whole program file with its package, read the way the reading step and the
// show read it. The trailer and the signature, the named data directory and every named
// entry, the twenty texts and the translation table built from them, the four tables, and
// every block they point at, extracted both to a stream and to a file.
//
// Besides "no crash, no sanitizer finding", the oracles are what every caller relies on:
// the blocks lie between the package start and the trailer, a named entry reads as exactly
// its bytes, an extraction keeps what the stream held and never gives more than the block's
// size, and the stream and the file extraction of one block give the same bytes.

#include "FuzzSupport.h"

#include "package/Extract.h"
#include "package/MemoryStream.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "package/Preview.h"
#include "package/Settings.h"
#include "package/Translation.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumivane::fuzz {
namespace {

// A damaged count can claim millions of records in a small file only when the table
// checks fail, so a read table is small; this bounds the work per input all the same.
constexpr std::size_t kRecordsPerTable = 64;
constexpr std::size_t kNamedEntries = 64;

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Bytes bytes;
    std::uint8_t buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    ::close(fd);
    return bytes;
}

// Extracts one block into a stream that already holds bytes: returns the appended bytes.
Bytes ExtractToStream(const std::string& package, bool compressed, std::int64_t size, std::int64_t storedSize,
                      std::int64_t position, const ExtractControl& control, ExtractResult expected)
{
    const Bytes before = {'o', 'l', 'd'};
    MemoryStream stream;
    stream.Write(before.data(), before.size());
    const ExtractResult result = ExtractBlockToStream(stream, package, compressed, size, storedSize, position, control);
    Check(result == expected, "the extraction ends as its control asks");
    Check(stream.Position() == before.size(), "the stream stands at the first appended byte");
    Check(std::equal(before.begin(), before.end(), stream.Bytes().begin()), "the stream keeps its bytes");
    return Bytes(stream.Bytes().begin() + static_cast<std::ptrdiff_t>(before.size()), stream.Bytes().end());
}

// Extracts one block to a stream and to a file and compares; then once with each kind of
// control that stops a block: a refusing head check, a cancellation, a size limit.
void ExtractBoth(const std::string& package, std::int64_t fileLength, bool compressed, std::int64_t size,
                 std::int64_t storedSize, std::int64_t position)
{
    static const std::string target = ScratchFolder() + "/block";

    std::optional<Bytes> head;
    int polls = 0;
    ExtractControl watching;
    watching.AcceptHead = [&head](std::span<const std::uint8_t> bytes) {
        Check(!head.has_value(), "the head is checked once");
        head.emplace(bytes.begin(), bytes.end());
        return true;
    };
    watching.Cancelled = [&polls] {
        ++polls;
        return false;
    };
    const Bytes appended =
        ExtractToStream(package, compressed, size, storedSize, position, watching, ExtractResult::Done);
    const std::int64_t limit = compressed ? size : (size == 0 ? fileLength : size);
    Check(std::int64_t(appended.size()) <= std::max<std::int64_t>(limit, 0), "no more bytes than the block holds");
    if (!appended.empty()) {
        Check(head && head->size() <= appended.size() && std::equal(head->begin(), head->end(), appended.begin()),
              "the head check sees the first bytes");
        Check(head->size() == kBlockHeadSize || head->size() == appended.size(),
              "the head is the whole block or kBlockHeadSize bytes of it");
        Check(polls > 0, "a block that gives bytes is polled for cancellation");
    }

    ::unlink(target.c_str());
    ExtractBlockToFile(package, target, compressed, size, storedSize, position);
    if (const std::optional<Bytes> written = ReadWholeFile(target))
        Check(*written == appended, "the file and the stream get the same bytes");
    else
        Check(appended.empty(), "a block that gives bytes gives a file");

    if (appended.empty())
        return;
    const ExtractResult stopped[] = {ExtractResult::Refused, ExtractResult::Cancelled, ExtractResult::Refused};
    for (int way = 0; way < 3; ++way) {
        ExtractControl control;
        if (way == 0)
            control.AcceptHead = [](std::span<const std::uint8_t>) { return false; };
        else if (way == 1)
            control.Cancelled = [] { return true; };
        else
            control.MaxSize = std::int64_t(appended.size()) - 1;
        if (way == 2 && control.MaxSize == 0)
            continue;  // 0 stands for no limit
        Check(ExtractToStream(package, compressed, size, storedSize, position, control, stopped[way]).empty(),
              "a stopped block gives the stream nothing");
        ::unlink(target.c_str());
        Check(ExtractBlockToFile(package, target, compressed, size, storedSize, position, control) == stopped[way] &&
                  !ReadWholeFile(target),
              "a stopped block leaves no file");
    }
}

template <class Record>
std::vector<Record> ReadTable(std::vector<Record> (PackageReader::*read)() const, const PackageReader& reader)
{
    try {
        std::vector<Record> records = (reader.*read)();
        if (records.size() > kRecordsPerTable)
            records.resize(kRecordsPerTable);
        return records;
    } catch (const PackageError&) {
        return {};
    }
}

void ReadNamedEntries(const PackageReader& reader)
{
    const std::size_t count = std::min(reader.NamedData().size(), kNamedEntries);
    for (std::size_t i = 0; i < count; ++i) {
        // A stored name shorter than 16 characters is padded when it is looked up, so only a
        // full-length one is sure to find an entry: the first of its name.
        const std::string key = reader.NamedData()[i].Name;
        const TNamedDataEntry* found = reader.FindNamedData(key);
        if (key.size() == std::size_t(kNamedDataKeyLength))
            Check(found && found <= &reader.NamedData()[i], "a key finds the first entry of its name");
        if (!found)
            continue;
        try {
            MemoryStream stream;
            std::string text;
            Check(reader.ReadNamedStream(stream, key) && reader.ReadNamedString(text, key), "an entry is found");
            Check(stream.Position() == 0 && stream.Size() == std::size_t(found->Size) &&
                      text == std::string(stream.Bytes().begin(), stream.Bytes().end()),
                  "a named entry reads as exactly its bytes");
        } catch (const PackageError&) {
            // The entry lies outside the file: the caller of the named data gets the error.
        }
        try {
            std::int32_t value = 7;
            if (!reader.ReadNamedInteger(value, key))
                Check(value == 0, "an integer entry of the wrong size reads as 0");
        } catch (const PackageError&) {
        }
    }
}

void ReadTexts(const PackageReader& reader)
{
    TSCVarSizeInfo texts;
    try {
        texts = reader.ReadTexts();
    } catch (const PackageError&) {
        return;
    }
    BuildTranslationTable(texts.Translations, "Screen Saver");
    // The captions the dialogs ask for, and the first key-like part of each line of the
    // table's own text, so that found keys and their "#13" line breaks are exercised.
    for (const char* caption : {"Close", "Settings", "Screen Saver", "About\r\nLumivane"})
        Translate(caption);
    std::size_t start = 0;
    for (int line = 0; line < 16 && start < texts.Translations.size(); ++line) {
        const std::size_t end = std::min(texts.Translations.find_first_of("\r\n", start), texts.Translations.size());
        const std::string_view text = std::string_view(texts.Translations).substr(start, end - start);
        Translate(text.substr(0, text.find('=')));
        start = end + 1;
    }
    SettingsDefaults(reader.Trailer(), texts.Effects);
}

}  // namespace
}  // namespace lumivane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("LUMIVANE_TEMP_DIR", (lumivane::fuzz::ScratchFolder() + "/temp").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumivane;
    using namespace lumivane::fuzz;
    static InputFile input;
    const std::string& path = input.Set(data, size);
    const auto length = static_cast<std::int64_t>(size);

    // The preview run reads only the trailer and its block, without the reader.
    const Bytes preview = ReadPreviewPicture(path);
    const std::string previewFile = ExtractPreviewPicture(path);
    if (!previewFile.empty()) {
        Check(ReadWholeFile(previewFile) == preview, "both ways of taking the preview agree");
        ::unlink(previewFile.c_str());
    } else {
        Check(preview.empty(), "a preview picture that reads extracts");
    }

    PackageReader reader(path);
    try {
        reader.ReadTrailer();
    } catch (const PackageError&) {
        return 0;
    }
    const TPackageTrailer& trailer = reader.Trailer();
    const PackageBlocks& blocks = reader.Blocks();
    const std::int64_t trailerStart = length - kTrailerAndSignatureSize;
    Check(reader.PackageStart() >= 0 && reader.PackageStart() <= blocks.FlashRuntime &&
              blocks.NamedData <= trailerStart,
          "the blocks lie between the package start and the trailer");
    if (trailer.PreviewImageSize > 0)
        Check(preview.size() == std::size_t(trailer.PreviewImageSize), "a preview inside the package reads whole");

    // The pictures of the trailer's blocks are always stored compressed.
    ExtractBoth(path, length, true, trailer.ExitBannerSize, trailer.ExitBannerStoredSize, blocks.ExitBanner);
    ExtractBoth(path, length, true, trailer.LogoSize, trailer.LogoStoredSize, blocks.Logo);
    ExtractBoth(path, length, true, trailer.BackgroundImageSize, trailer.BackgroundImageStoredSize,
                blocks.BackgroundImage);

    try {
        reader.ReadNamedDataDirectory();
    } catch (const PackageError&) {
        return 0;
    }
    ReadNamedEntries(reader);
    ReadTexts(reader);

    for (const TSaverItem& item : ReadTable(&PackageReader::ReadItemTable, reader))
        ExtractBoth(path, length, item.CompressedSize > 0, item.Size, item.CompressedSize, reader.DataPosition(item));
    for (const TMaskRecord& mask : ReadTable(&PackageReader::ReadMaskTable, reader))
        ExtractBoth(path, length, mask.CompressedSize > 0, mask.Size, mask.CompressedSize, reader.DataPosition(mask));
    for (const TEnterSoundRecord& sound : ReadTable(&PackageReader::ReadEnterSoundTable, reader))
        ExtractBoth(path, length, sound.CompressedSize > 0, sound.Size, sound.CompressedSize,
                    reader.DataPosition(sound));
    for (const TSaverItem& melody : ReadTable(&PackageReader::ReadMelodyTable, reader))
        ExtractBoth(path, length, melody.CompressedSize > 0, melody.Size, melody.CompressedSize,
                    reader.MelodyPosition(melody));
    return 0;
}
