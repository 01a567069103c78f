#include "pack/PackageWriter.h"

#include "package/PackageError.h"
#include "package/PackageReader.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace lumivane::pack {

TPackageTrailer PackageDescription::DefaultTrailer()
{
    TPackageTrailer trailer;
    trailer.Seconds = 10;
    trailer.EffectSpeed = 5;
    trailer.Loop = 1;
    trailer.ExitMouseMove = 1;
    trailer.ExitMouseButton = 1;
    trailer.ExitKeyboard = 1;
    trailer.ExitESC = 1;
    trailer.AllowPresentationMode = 1;
    trailer.RssFontName = "Arial";
    trailer.RssFontSize = 10;
    trailer.RssFontColor = 0x00FFFFFF;
    return trailer;
}

TSaverItem DefaultItem()
{
    TSaverItem item;
    item.LabelFontSize = -1;
    item.LabelTransparent = 1;
    item.SizeMode = -1;
    item.MaskIndex = -1;
    item.EnterSoundIndex = -1;
    item.ItemEffectSpeed = -1;
    return item;
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackError("cannot read file " + path);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw PackError("cannot read file " + path);
    return bytes;
}

void WriteFileAtomically(const std::string& path, const Bytes& bytes, std::optional<unsigned> mode)
{
    // A symbolic link stays one: the file it leads to is replaced.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw PackError("cannot write file " + path + ": cannot create a file in " + folder + ": " +
                        std::strerror(errno));
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    const int error = ok ? 0 : errno;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t permissions = mode ? mode_t(*mode) : exists ? (existing.st_mode & 07777) : mode_t(0666 & ~mask);
    ok = ok && ::fchmod(fd, permissions) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = error ? error : errno;
        ::unlink(temporary.c_str());
        throw PackError("cannot write file " + path + ": " + std::strerror(reason));
    }
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw PackError("cannot write file " + path);
}

Bytes Deflate(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw PackError("compression failed");
    out.resize(size);
    return out;
}

std::string TypeFromFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string type = path.substr(dot);
    for (char& c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return type;
}

ItemSource ItemFromBytes(Bytes data, std::string type, bool compressed)
{
    ItemSource item;
    item.Fields = DefaultItem();
    item.Fields.Type = std::move(type);
    item.Data = std::move(data);
    item.Compressed = compressed;
    return item;
}

ItemSource ItemFromFile(const std::string& path, bool compressed)
{
    return ItemFromBytes(ReadFileBytes(path), TypeFromFileName(path), compressed);
}

MaskSource MaskFromBytes(Bytes data, std::uint8_t kind, bool compressed)
{
    MaskSource mask;
    mask.Fields.Kind = kind;
    mask.Data = std::move(data);
    mask.Compressed = compressed;
    return mask;
}

SoundSource SoundFromBytes(Bytes data, std::string ext, bool compressed)
{
    SoundSource sound;
    sound.Fields.Ext = std::move(ext);
    sound.Data = std::move(data);
    sound.Compressed = compressed;
    return sound;
}

NamedSource NamedBytes(std::string name, Bytes data)
{
    NamedSource named;
    named.Name = std::move(name);
    named.Data = std::move(data);
    return named;
}

NamedSource NamedInteger(std::string name, std::int32_t value)
{
    Bytes bytes(4);
    WriteInt32LE(bytes.data(), value);
    return NamedBytes(std::move(name), std::move(bytes));
}

NamedSource NamedText(std::string name, const std::string& text)
{
    return NamedBytes(std::move(name), Bytes(text.begin(), text.end()));
}

Bytes MakePicture(int width, int height, std::uint32_t argb, const char* format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(argb));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw PackError(std::string("cannot encode a picture as ") + format);
    return Bytes(encoded.begin(), encoded.end());
}

namespace {

void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

template <std::size_t N>
void Append(Bytes& out, const std::array<std::uint8_t, N>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendInt32(Bytes& out, std::int32_t value)
{
    std::uint8_t bytes[4];
    WriteInt32LE(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

std::int32_t Int32Size(std::size_t size, const std::string& what)
{
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw PackError(what + " is larger than 2 GiB");
    return static_cast<std::int32_t>(size);
}

// Sets integer and byte fields of a record by name.
template <class Record>
void ApplyOverrides(Record& record, std::span<const FieldInfo<Record>> fields,
                    const std::map<std::string, std::int64_t>& overrides, const std::string& what)
{
    for (const auto& [name, value] : overrides) {
        const FieldInfo<Record>* field = FindField(fields, name);
        if (!field || (field->Kind != FieldKind::Int32 && field->Kind != FieldKind::Byte))
            throw PackError(what + ": no integer field named " + name);
        if (field->Kind == FieldKind::Int32)
            record.*field->Integer = static_cast<std::int32_t>(value);
        else
            record.*field->Flag = static_cast<std::uint8_t>(value);
    }
}

struct StoredBlock {
    Bytes Stored;
    std::int32_t Size = 0;
};

StoredBlock Store(const BlockSource& block, const std::string& what)
{
    StoredBlock stored;
    if (block.Data.empty())
        return stored;
    stored.Stored = block.Compressed ? Deflate(block.Data) : block.Data;
    stored.Size = Int32Size(block.Data.size(), what);
    return stored;
}

// Writes a table of records followed by their data; returns the table's size. Offsets
// count from PackageStart (position 0 of out) or, for melodies, from the table's start.
template <class Record, std::size_t RecordSize>
std::int32_t AppendTable(Bytes& out, const std::vector<DataRecord<Record>>& sources,
                         std::span<const FieldInfo<Record>> fields,
                         std::array<std::uint8_t, RecordSize> (*serialize)(const Record&), bool offsetsFromTable,
                         const std::string& what)
{
    const std::size_t tableStart = out.size();
    out.resize(tableStart + sources.size() * RecordSize);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const DataRecord<Record>& source = sources[i];
        const std::string name = what + "[" + std::to_string(i) + "]";
        Record record = source.Fields;
        const Bytes stored = source.Compressed ? Deflate(source.Data) : source.Data;
        const std::size_t dataStart = out.size();
        Append(out, stored);
        record.Offset = Int32Size(offsetsFromTable ? dataStart - tableStart : dataStart, name);
        record.Size = Int32Size(source.Data.size(), name);
        record.CompressedSize = source.Compressed ? Int32Size(stored.size(), name) : 0;
        ApplyOverrides(record, fields, source.Overrides, name);
        const auto bytes = serialize(record);
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(tableStart + i * RecordSize));
    }
    return Int32Size(out.size() - tableStart, what);
}

Bytes StringBlock(const TSCVarSizeInfo& texts)
{
    Bytes block;
    for (int field : kPackageTextFileOrder) {
        const PackageTextInfo& info = PackageTextFields()[field];
        const std::string& text = texts.*info.Text;
        if (text.size() > 0xFFFF)
            throw PackError("text " + std::string(info.Name) + " is longer than 65535 bytes");
        block.push_back(static_cast<std::uint8_t>(text.size()));
        block.push_back(static_cast<std::uint8_t>(text.size() >> 8));
        block.insert(block.end(), text.begin(), text.end());
    }
    return block;
}

}  // namespace

Bytes BuildPackage(const PackageDescription& d, std::int64_t engineLength)
{
    TPackageTrailer trailer = d.Trailer;
    Bytes out;

    const StoredBlock flash = Store(d.FlashRuntime, "Flash runtime");
    const StoredBlock preview = Store(d.PreviewImage, "preview picture");
    const StoredBlock banner = Store(d.ConfigBanner, "settings banner");
    const StoredBlock exitBanner = Store(d.ExitBanner, "exit banner");
    const StoredBlock logo = Store(d.Logo, "logo");
    const StoredBlock background = Store(d.BackgroundImage, "background picture");

    Append(out, flash.Stored);
    trailer.FlashRuntimeSize = Int32Size(flash.Stored.size(), "Flash runtime");
    Append(out, preview.Stored);
    trailer.PreviewImageSize = Int32Size(preview.Stored.size(), "preview picture");
    Append(out, banner.Stored);
    trailer.ConfigBannerSize = Int32Size(banner.Stored.size(), "settings banner");
    Append(out, exitBanner.Stored);
    trailer.ExitBannerStoredSize = Int32Size(exitBanner.Stored.size(), "exit banner");
    trailer.ExitBannerSize = exitBanner.Size;
    Append(out, logo.Stored);
    trailer.LogoStoredSize = Int32Size(logo.Stored.size(), "logo");
    trailer.LogoSize = logo.Size;

    trailer.ItemCount = Int32Size(d.Items.size(), "items");
    trailer.ItemTableSize = AppendTable(out, d.Items, SaverItemFields(), &SerializeSaverItem, false, "items");
    trailer.MaskCount = Int32Size(d.Masks.size(), "masks");
    trailer.MaskTableSize = AppendTable(out, d.Masks, MaskRecordFields(), &SerializeMaskRecord, false, "masks");
    trailer.EnterSoundCount = Int32Size(d.EnterSounds.size(), "sounds");
    trailer.EnterSoundTableSize =
        AppendTable(out, d.EnterSounds, EnterSoundRecordFields(), &SerializeEnterSoundRecord, false, "sounds");

    Append(out, background.Stored);
    trailer.BackgroundImageStoredSize = Int32Size(background.Stored.size(), "background picture");
    trailer.BackgroundImageSize = background.Size;

    trailer.MelodyCount = Int32Size(d.Melodies.size(), "melodies");
    trailer.MelodyTableSize =
        AppendTable(out, d.Melodies, SaverItemFields(), &SerializeSaverItem, true, "melodies");

    const Bytes strings = d.StringBlockOverride ? *d.StringBlockOverride : StringBlock(d.Texts);
    Append(out, strings);
    trailer.StringBlockSize = Int32Size(strings.size(), "string block");

    // Named data: count, directory, then the entries' data in directory order.
    AppendInt32(out, d.NamedCountOverride.value_or(Int32Size(d.Named.size(), "named data")));
    std::int64_t dataOffset = 0;
    for (const NamedSource& source : d.Named) {
        TNamedDataEntry entry;
        entry.Name = source.PadName ? NamedDataKey(source.Name) : source.Name.substr(0, kNamedDataKeyLength);
        entry.Offset = source.Offset.value_or(Int32Size(static_cast<std::size_t>(dataOffset), "named data"));
        entry.Size = source.Size.value_or(Int32Size(source.Data.size(), "named data " + source.Name));
        Append(out, SerializeNamedDataEntry(entry));
        dataOffset += static_cast<std::int64_t>(source.Data.size());
    }
    for (const NamedSource& source : d.Named)
        Append(out, source.Data);

    const std::size_t packageSize = out.size() + kTrailerAndSignatureSize;
    trailer.PackageSize = Int32Size(packageSize, "package");
    trailer.FileLength = static_cast<std::int32_t>(std::min<std::int64_t>(
        engineLength + static_cast<std::int64_t>(packageSize), INT32_MAX));
    ApplyOverrides(trailer, TrailerFields(), d.TrailerOverrides, "trailer");

    Append(out, SerializeTrailer(trailer));
    out.insert(out.end(), kSignature.begin(), kSignature.end());
    return out;
}

Bytes EngineBytes(const std::string& enginePath, bool* wasSaver)
{
    Bytes file = ReadFileBytes(enginePath);
    if (wasSaver)
        *wasSaver = false;
    // A saver carries a package after its engine: only the engine part is taken.
    try {
        const PackageContents contents = ReadPackage(enginePath, false);
        if (contents.PackageStart > 0 && std::uint64_t(contents.PackageStart) <= file.size()) {
            file.resize(std::size_t(contents.PackageStart));
            if (wasSaver)
                *wasSaver = true;
        }
    } catch (const PackageError&) {
        // No package: the file is the engine itself.
    }
    return file;
}

void WritePackage(const PackageDescription& description, const std::string& path, const std::string& enginePath)
{
    Bytes file;
    if (!enginePath.empty())
        file = EngineBytes(enginePath);
    const Bytes package = BuildPackage(description, static_cast<std::int64_t>(file.size()));
    Append(file, package);
    // Written beside the target and renamed over it: a failed build leaves no half saver,
    // and a saver that is running keeps its own file while it is rebuilt.
    WriteFileAtomically(path, file, enginePath.empty() ? std::nullopt : std::optional<unsigned>(0755));
}

}  // namespace lumivane::pack
