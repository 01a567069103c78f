/*
 * Builds a package from a description and writes it to memory or, after a copy of an engine, to a
 * file. PiecesInOrder lists the data in file order, and WritePackageTo asks PieceWriter for the
 * same pieces in the same order while worker threads compress ahead. Offsets and sizes are known
 * only once the data is written, so room for each table is appended as zeros and filled in later
 * through Sink::WriteAt. The trailer, which holds the sizes of all that precedes it, comes last
 * with the signature. File output goes through TemporaryOutput, so an exception on the way leaves
 * the target as it was.
 */
#include "pack/PackageWriter.h"

#include "package/PackageError.h"
#include "package/PackageReader.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace lumivane::pack {

// Holds only settings. The sizes and counts are filled in by WritePackageTo on its own copy of the
// trailer, so setting them here would have no effect.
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

// ItemFromBytes, and through it ItemFromFile, starts from this record. Offset, Size and
// CompressedSize are left alone because WriteTable overwrites them for each record.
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
    // The extra parentheses around the first iterator matter: without them C++ reads this line as
    // the declaration of a function.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw PackError("cannot read file " + path);
    return bytes;
}

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Where a package goes: bytes appended at its end, and bytes written earlier replaced.
class Sink {
public:
    virtual ~Sink() = default;
    virtual std::int64_t Size() const = 0;
    virtual void Append(const std::uint8_t* data, std::size_t size) = 0;
    // The range must lie within bytes already appended. Callers reserve it first with zeros, and
    // MemorySink copies into place without growing its buffer.
    virtual void WriteAt(std::int64_t position, const std::uint8_t* data, std::size_t size) = 0;
};

// A file written beside its target and renamed over it when complete, so the target is
// either the old file or the new one. Destroyed before Commit, it removes itself.
class TemporaryOutput final : public Sink {
public:
    explicit TemporaryOutput(const std::string& path) : m_path(path), m_target(path)
    {
        // A symbolic link stays one: the file it leads to is replaced.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            // realpath allocated the buffer, hence the free. It also fails for a file that does
            // not exist yet, and then m_target stays the path as given.
            m_target = resolved;
            std::free(resolved);
        }
        // The temporary file must share the target's folder because rename cannot move a file
        // between file systems. "out/a.bin" gives "out/.a.bin.XXXXXX", "a.bin" gives
        // "./.a.bin.XXXXXX", and for "/a.bin" the slash at 0 is kept so that the folder is "/" and
        // not empty.
        const std::size_t slash = m_target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : m_target.substr(0, slash == 0 ? 1 : slash);
        const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
        m_temporary = folder + "/." + name + ".XXXXXX";
        // mkstemp replaces the six X in m_temporary itself, so the string then holds the real name
        // that Commit renames and the destructor removes. The file starts out readable by its
        // owner only; Commit sets the final permissions.
        m_fd = ::mkstemp(m_temporary.data());
        if (m_fd < 0)
            throw PackError("cannot write file " + path + ": cannot create a file in " + folder + ": " +
                            ErrnoText(errno));
    }

    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // Commit sets m_fd to -1 whether it succeeds or throws, so the descriptor is closed once.
    // After a failed Commit only the removal is left to do here.
    ~TemporaryOutput()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_temporary.c_str());
    }

    std::int64_t Size() const override { return m_size; }

    // The end of the output is m_size, not the descriptor's own position: pwrite leaves that
    // position alone, so filling in a table with WriteAt does not disturb later appends. m_size
    // grows only after the whole write has succeeded.
    void Append(const std::uint8_t* data, std::size_t size) override
    {
        WriteAt(m_size, data, size);
        m_size += static_cast<std::int64_t>(size);
    }

    void WriteAt(std::int64_t position, const std::uint8_t* data, std::size_t size) override
    {
        // pwrite may store fewer bytes than asked, so the loop goes on from what was written. A
        // size of 0 makes no call at all, so empty vectors are fine.
        std::size_t written = 0;
        while (written < size) {
            const ssize_t n = ::pwrite(m_fd, data + written, size - written, off_t(position) + off_t(written));
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 sets no errno, so it is reported as a full disk instead of with a
            // stale error.
            if (n <= 0)
                throw PackError("cannot write file " + m_path + ": " + ErrnoText(n < 0 ? errno : ENOSPC));
            written += static_cast<std::size_t>(n);
        }
    }

    // The permissions are `mode`, else those of the file replaced, else those of a new file
    // (0666 less the umask).
    void Commit(std::optional<unsigned> mode)
    {
        struct stat existing {};
        const bool exists = ::stat(m_target.c_str(), &existing) == 0;
        // umask returns the mask only while setting a new one, so it is set to 0 and put back at
        // once. The mask belongs to the whole process.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With no mode given and no file to replace, a umask of 022 gives 0666 & ~022 = 0644. An
        // existing file passes on its set-id and sticky bits too, as the mask 07777 keeps them.
        const mode_t permissions = mode ? mode_t(*mode) : exists ? (existing.st_mode & 07777) : mode_t(0666 & ~mask);
        // The data is flushed to disk before the rename; otherwise a crash could leave the
        // target's name on a file whose contents never arrived. errno is saved at once because the
        // close below may change it.
        bool ok = ::fchmod(m_fd, permissions) == 0 && ::fsync(m_fd) == 0;
        int error = ok ? 0 : errno;
        // close can report a write error that came late, so it counts as a failure too, but an
        // earlier error is the one kept for the message.
        if (::close(m_fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        m_fd = -1;
        if (ok && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok)
            throw PackError("cannot write file " + m_path + ": " + ErrnoText(error));
        // The temporary name is gone after the rename, so the destructor must no longer remove it.
        m_committed = true;
    }

private:
    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    std::int64_t m_size = 0;
    bool m_committed = false;
};

// A file open for reading, closed when done.
class InputFile {
public:
    // If opening fails the constructor throws and the destructor does not run, so the destructor
    // can close m_fd without a check. `what` goes in front of messages, as in "items[3]: cannot
    // read file ...", and may be empty.
    InputFile(const std::string& path, const std::string& what) : m_path(path), m_what(what)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            Fail(errno);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { ::close(m_fd); }

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t Read(std::uint8_t* data, std::size_t size)
    {
        // Only an interrupted call is repeated. A read may return fewer bytes than asked before
        // the end of the file, so callers must go on until they get 0.
        for (;;) {
            const ssize_t n = ::read(m_fd, data, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                Fail(errno);
        }
    }

private:
    [[noreturn]] void Fail(int error) const
    {
        throw PackError((m_what.empty() ? "" : m_what + ": ") + "cannot read file " + m_path + ": " + ErrnoText(error));
    }

    std::string m_path;
    std::string m_what;
    int m_fd = -1;
};

}  // namespace

// When Append or Commit throws, the destructor of `output` removes the temporary file and the old
// file at `path` stays untouched.
void WriteFileAtomically(const std::string& path, const Bytes& bytes, std::optional<unsigned> mode)
{
    TemporaryOutput output(path);
    output.Append(bytes.data(), bytes.size());
    output.Commit(mode);
}

// Writes into the target itself, which is emptied on opening, so unlike with WriteFileAtomically
// the old contents are gone even when the write fails.
void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so the check comes after it to catch errors that show
    // only then. A failed open is caught by the same check, since the failure state lasts.
    out.close();
    if (!out)
        throw PackError("cannot write file " + path);
}

Bytes Deflate(const Bytes& data)
{
    // compressBound gives the largest size the result can have, so compress2 does not run out of
    // room. `size` goes in as that room and comes back as the length used, to which the buffer is
    // cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw PackError("compression failed");
    out.resize(size);
    return out;
}

// The dot stays in the result: "a/pic.jpg" gives ".JPG" and "x.tar.gz" gives ".GZ". A dot in a
// folder's name does not count, so "a.b/pic" gives an empty type.
std::string TypeFromFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string type = path.substr(dot);
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char first.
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

// Only the path is stored. The file is opened when its turn to be written or compressed comes, so
// a missing file shows up as an error during the build, not here.
ItemSource ItemFromFile(const std::string& path, bool compressed)
{
    ItemSource item = ItemFromBytes({}, TypeFromFileName(path), compressed);
    item.DataFile = path;
    return item;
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

// The value is stored as four bytes, lowest first: 258 becomes 02 01 00 00.
NamedSource NamedInteger(std::string name, std::int32_t value)
{
    Bytes bytes(4);
    WriteInt32LE(bytes.data(), value);
    return NamedBytes(std::move(name), std::move(bytes));
}

// Stores the bytes of the text alone, with no length and no closing zero; the length is kept by
// the directory entry.
NamedSource NamedText(std::string name, const std::string& text)
{
    return NamedBytes(std::move(name), Bytes(text.begin(), text.end()));
}

// The colour's alpha is kept in the image, though whether it survives depends on the format. A
// width or height of 0 gives a null image, which cannot be saved, so that ends in the PackError as
// well.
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

constexpr std::size_t kChunkSize = 512 * 1024;
// Pieces of data made ahead of the writing (read, converted, compressed), the one being
// written included: two keep two cores busy compressing while memory stays at about two
// pieces.
constexpr std::size_t kPiecesInFlight = 2;

void Append(Sink& sink, const Bytes& bytes) { sink.Append(bytes.data(), bytes.size()); }

template <std::size_t N>
void Append(Sink& sink, const std::array<std::uint8_t, N>& bytes)
{
    sink.Append(bytes.data(), bytes.size());
}

class MemorySink final : public Sink {
public:
    explicit MemorySink(Bytes& out) : m_out(out) {}
    std::int64_t Size() const override { return std::int64_t(m_out.size()); }
    void Append(const std::uint8_t* data, std::size_t size) override { m_out.insert(m_out.end(), data, data + size); }
    void WriteAt(std::int64_t position, const std::uint8_t* data, std::size_t size) override
    {
        // The position is turned into an iterator anew on each call, because an Append in between
        // may have moved the buffer.
        std::copy(data, data + size, m_out.begin() + static_cast<std::ptrdiff_t>(position));
    }

private:
    Bytes& m_out;
};

// The record and trailer fields are 32 bits wide, so sizes and offsets pass through here instead
// of being cut silently: 2147483647 is accepted, 2147483648 throws with `what` naming the culprit.
std::int32_t Int32Size(std::int64_t size, const std::string& what)
{
    if (size > std::int64_t(INT32_MAX))
        throw PackError(what + " is larger than 2 GiB");
    return static_cast<std::int32_t>(size);
}

// Sets integer and byte fields of a record by name.
template <class Record>
void ApplyOverrides(Record& record, std::span<const FieldInfo<Record>> fields,
                    const std::map<std::string, std::int64_t>& overrides, const std::string& what)
{
    // Callers apply overrides after the computed values, so an override wins. Unknown names and
    // fields of other kinds throw. Values are not range checked but narrowed: 300 in a byte field
    // is stored as 44.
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

// Data read or made when the writer comes to it: what the progress counts.
bool FromOutside(const DataSource& source) { return source.MakeData || !source.DataFile.empty(); }

// Hands the source's bytes to `take` in chunks of at most kChunkSize; a file is read one
// chunk at a time. Stops early, returning false, once `stop` is set.
template <class Take>
bool ForEachChunk(const DataSource& source, const std::string& what, const std::atomic<bool>* stop, Take take)
{
    // Empty data returns true without a single call of `take`, so a callback cannot count on being
    // called.
    const auto inMemory = [&](const Bytes& bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += kChunkSize) {
            if (stop && *stop)
                return false;
            take(bytes.data() + at, std::min(kChunkSize, bytes.size() - at));
        }
        return true;
    };
    // Made data comes before a file, and a file before the bytes in Data. Made data exists whole
    // in memory until the last chunk is taken; only files are read piecemeal.
    if (source.MakeData)
        return inMemory(source.MakeData());
    if (source.DataFile.empty())
        return inMemory(source.Data);
    InputFile file(source.DataFile, what);
    // One buffer serves every read, so `take` must use or copy the bytes before it returns.
    Bytes chunk(kChunkSize);
    while (const std::size_t n = file.Read(chunk.data(), chunk.size())) {
        if (stop && *stop)
            return false;
        take(chunk.data(), n);
    }
    return true;
}

// A piece of data as the package stores it: compressed into chunks (so that nothing is
// copied as it grows) or, for made data stored raw, as made.
struct Prepared {
    std::vector<Bytes> Chunks;
    std::int64_t Size = 0;  // before compression
};

// A zlib stream with header, the same bytes compress2 makes at the best compression for
// the same input however it is cut into chunks.
class Deflater {
public:
    Deflater()
    {
        if (deflateInit(&m_stream, Z_BEST_COMPRESSION) != Z_OK)
            throw PackError("compression failed");
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&m_stream); }

    // Called any number of times with finish false, then once with finish true. `out` must be the
    // same vector throughout, because m_used counts the filled bytes of its last chunk.
    void Feed(const std::uint8_t* data, std::size_t size, bool finish, std::vector<Bytes>& out)
    {
        constexpr std::size_t kOutChunk = 256 * 1024;
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            // A new chunk is added only when the last one is full, so all chunks before the last
            // hold nothing but compressed bytes.
            if (out.empty() || m_used == out.back().size()) {
                out.emplace_back(kOutChunk);
                m_used = 0;
            }
            m_stream.next_out = out.back().data() + m_used;
            m_stream.avail_out = static_cast<uInt>(out.back().size() - m_used);
            const int result = deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                throw PackError("compression failed");
            m_used = out.back().size() - m_stream.avail_out;
            // While feeding, spare output room with all input taken means deflate has nothing more
            // to hand over for now. If the room ran out, another round with a new chunk follows.
            // When finishing, only Z_STREAM_END will do, since zlib may need several rounds to
            // write out what it holds.
            if (finish ? result == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out != 0))
                break;
        }
        // Cuts the unused zeros off the last chunk. Until this has run, the chunks are not a
        // usable stream.
        if (finish)
            out.back().resize(m_used);
    }

private:
    z_stream m_stream{};
    std::size_t m_used = 0;
};

struct Piece {
    // Points into the PackageDescription, which must therefore outlive the PieceWriter and stay
    // unchanged while workers read it.
    const DataSource* Source = nullptr;
    bool Compressed = false;
    bool Block = false;  // a trailer block: with no bytes it is absent, even compressed
    std::string What;    // where it is in the description, for messages
};

// Where a piece went and how large it is.
struct Placed {
    std::int64_t Position = 0;  // in the sink
    std::int64_t Size = 0;      // before compression
    // By how much the sink grew: equal to Size for raw data, and 0 for a trailer block left out.
    std::int64_t StoredSize = 0;
};

// Runs on a worker thread and never touches the sink; only the thread calling WriteNext writes.
Prepared Prepare(const Piece& piece, const std::atomic<bool>& stop)
{
    Prepared prepared;
    // MakeData can be called without a check because LaunchAhead sends raw pieces here only when
    // they have it.
    if (!piece.Compressed) {
        prepared.Chunks.push_back(piece.Source->MakeData());
        prepared.Size = std::int64_t(prepared.Chunks.back().size());
        return prepared;
    }
    Deflater deflater;
    const bool whole = ForEachChunk(*piece.Source, piece.What, &stop, [&](const std::uint8_t* data, std::size_t size) {
        deflater.Feed(data, size, false, prepared.Chunks);
        prepared.Size += std::int64_t(size);
    });
    // After a stop the stream stays unfinished. That does no harm, as m_stop is set only when the
    // PieceWriter is destroyed and nobody takes the result any more.
    if (whole)
        deflater.Feed(nullptr, 0, true, prepared.Chunks);
    return prepared;
}

// Writes the pieces of data in their order, each when asked for. Compressed and made
// pieces are prepared on worker threads ahead of their turn, at most kPiecesInFlight at a
// time; raw pieces are copied when their turn comes.
class PieceWriter {
public:
    PieceWriter(Sink& sink, std::vector<Piece> pieces, const WriteProgress& progress)
        : m_sink(sink), m_pieces(std::move(pieces)), m_progress(progress)
    {
        m_total = std::size_t(std::count_if(m_pieces.begin(), m_pieces.end(),
                                            [](const Piece& piece) { return FromOutside(*piece.Source); }));
    }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;
    // A failed build does not wait for the work ahead: it is told to stop (the futures'
    // destructors then wait for the threads).
    ~PieceWriter() { m_stop = true; }

    // Writes the next piece; `what` must be that piece (a check on the caller's order).
    Placed WriteNext(const std::string& what)
    {
        // Asking for more pieces than were listed throws here, through at().
        const Piece& piece = m_pieces.at(m_next);
        if (piece.What != what)
            throw std::logic_error("package pieces out of order: " + what + " for " + piece.What);
        LaunchAhead();
        if (m_progress && FromOutside(*piece.Source)) {
            const std::string& file = piece.Source->DataFile;
            // The count is passed on before the piece is written, so the first call reports 0
            // done. For a file name without a slash, npos + 1 wraps to 0 and the whole name is
            // shown.
            m_progress(m_done++, m_total, file.empty() ? piece.What : file.substr(file.find_last_of('/') + 1));
        }
        Placed placed{m_sink.Size()};
        if (!m_ahead.empty() && m_ahead.front().first == m_next) {
            // Waits for the worker, and throws here whatever the worker threw, so an unreadable
            // input fails the build at its own piece.
            const Prepared prepared = m_ahead.front().second.get();
            placed.Size = prepared.Size;
            // Compressing nothing still gives an 8-byte zlib stream. A trailer block without data
            // must take no room, so that stream is dropped; an empty compressed item keeps it.
            if (!(piece.Block && prepared.Size == 0))
                for (const Bytes& chunk : prepared.Chunks)
                    Append(m_sink, chunk);
            m_ahead.pop_front();
        } else {
            ForEachChunk(*piece.Source, piece.What, nullptr, [&](const std::uint8_t* data, std::size_t size) {
                m_sink.Append(data, size);
                placed.Size += std::int64_t(size);
            });
        }
        // Measured from the sink's growth, which fits prepared, raw and left-out pieces alike.
        placed.StoredSize = m_sink.Size() - placed.Position;
        ++m_next;
        // The piece just written has left the queue and its memory is released, so the next one
        // can start while the caller goes on.
        LaunchAhead();
        return placed;
    }

private:
    static bool Ahead(const Piece& piece) { return piece.Compressed || piece.Source->MakeData; }

    void LaunchAhead()
    {
        m_launched = std::max(m_launched, m_next);
        // With pieces raw, compressed, compressed, compressed, the first call passes over 0,
        // starts 1 and 2 and stops at 3. Piece 3 starts once 1 has been written.
        while (m_ahead.size() < kPiecesInFlight && m_launched < m_pieces.size()) {
            const Piece& piece = m_pieces[m_launched];
            // launch::async forces a thread of its own; the default policy might put the work off
            // until get(). The reference to the piece stays valid because m_pieces does not change
            // after construction.
            if (Ahead(piece))
                m_ahead.emplace_back(m_launched,
                                     std::async(std::launch::async, [&piece, this] { return Prepare(piece, m_stop); }));
            ++m_launched;
        }
    }

    Sink& m_sink;
    std::vector<Piece> m_pieces;
    WriteProgress m_progress;
    std::size_t m_total = 0;
    std::size_t m_done = 0;
    std::size_t m_next = 0;      // the next piece to write
    std::size_t m_launched = 0;  // pieces before this one are prepared ahead or need not be
    // Atomic because workers check it between chunks while the destructor sets it on another
    // thread.
    std::atomic<bool> m_stop{false};
    std::deque<std::pair<std::size_t, std::future<Prepared>>> m_ahead;  // destroyed first
};

// A table of records followed by their data: room for the records, the data, then the
// records written into their room. Returns the table's size. Offsets count from
// packageStart or, for melodies, from the table's start.
template <class Record, std::size_t RecordSize>
std::int32_t WriteTable(Sink& sink, PieceWriter& writer, std::int64_t packageStart,
                        const std::vector<DataRecord<Record>>& sources, std::span<const FieldInfo<Record>> fields,
                        std::array<std::uint8_t, RecordSize> (*serialize)(const Record&), bool offsetsFromTable,
                        const std::string& what)
{
    const std::int64_t tableStart = sink.Size();
    // Zeros hold the place of the records. With no sources nothing is written and the function
    // returns 0.
    Bytes table(sources.size() * RecordSize);
    Append(sink, table);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const DataRecord<Record>& source = sources[i];
        const std::string name = what + "[" + std::to_string(i) + "]";
        const Placed placed = writer.WriteNext(name);
        Record record = source.Fields;
        // If the package starts at 1000, the table at 5000 and this data at 5200, the offset is
        // 4200, or 200 when counted from the table.
        record.Offset = Int32Size(placed.Position - (offsetsFromTable ? tableStart : packageStart), name);
        record.Size = Int32Size(placed.Size, name);
        // A 0 here goes with raw data. Compressed data has at least the few bytes of an empty
        // stream, so the two cases stay distinct.
        record.CompressedSize = source.Compressed ? Int32Size(placed.StoredSize, name) : 0;
        ApplyOverrides(record, fields, source.Overrides, name);
        const auto bytes = serialize(record);
        std::copy(bytes.begin(), bytes.end(), table.begin() + static_cast<std::ptrdiff_t>(i * RecordSize));
    }
    sink.WriteAt(tableStart, table.data(), table.size());
    return Int32Size(sink.Size() - tableStart, what);
}

// Each text is a two-byte length, low byte first, followed by its bytes: 300 bytes are announced
// as 2C 01. An empty text still takes two zero bytes, so every field keeps its place.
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

// The order and the names here must match the WriteNext calls of WritePackageTo, including the
// "items[0]" names made by WriteTable. A new piece has to be added in both places, or WriteNext
// throws logic_error.
std::vector<Piece> PiecesInOrder(const PackageDescription& d)
{
    std::vector<Piece> pieces;
    const auto block = [&](const BlockSource& source, const char* what) {
        pieces.push_back({&source, source.Compressed, true, what});
    };
    const auto records = [&](const auto& sources, const std::string& what) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            pieces.push_back({&sources[i], sources[i].Compressed, false, what + "[" + std::to_string(i) + "]"});
    };
    block(d.FlashRuntime, "Flash runtime");
    block(d.PreviewImage, "preview picture");
    block(d.ConfigBanner, "settings banner");
    block(d.ExitBanner, "exit banner");
    block(d.Logo, "logo");
    records(d.Items, "items");
    records(d.Masks, "masks");
    records(d.EnterSounds, "sounds");
    block(d.BackgroundImage, "background picture");
    records(d.Melodies, "melodies");
    for (const NamedSource& source : d.Named)
        pieces.push_back({&source, false, false, "named data " + source.Name});
    return pieces;
}

// Writes the package at the end of the sink.
void WritePackageTo(Sink& sink, const PackageDescription& d, std::int64_t engineLength, const WriteProgress& progress)
{
    // The length of the engine when one was copied before, 0 in memory. Item, mask and sound
    // offsets count from here, so they do not depend on the engine's size.
    const std::int64_t start = sink.Size();
    PieceWriter writer(sink, PiecesInOrder(d), progress);
    TPackageTrailer trailer = d.Trailer;

    trailer.FlashRuntimeSize = Int32Size(writer.WriteNext("Flash runtime").StoredSize, "Flash runtime");
    trailer.PreviewImageSize = Int32Size(writer.WriteNext("preview picture").StoredSize, "preview picture");
    trailer.ConfigBannerSize = Int32Size(writer.WriteNext("settings banner").StoredSize, "settings banner");
    const Placed exitBanner = writer.WriteNext("exit banner");
    trailer.ExitBannerStoredSize = Int32Size(exitBanner.StoredSize, "exit banner");
    trailer.ExitBannerSize = Int32Size(exitBanner.Size, "exit banner");
    const Placed logo = writer.WriteNext("logo");
    trailer.LogoStoredSize = Int32Size(logo.StoredSize, "logo");
    trailer.LogoSize = Int32Size(logo.Size, "logo");

    trailer.ItemCount = Int32Size(std::int64_t(d.Items.size()), "items");
    trailer.ItemTableSize =
        WriteTable(sink, writer, start, d.Items, SaverItemFields(), &SerializeSaverItem, false, "items");
    trailer.MaskCount = Int32Size(std::int64_t(d.Masks.size()), "masks");
    trailer.MaskTableSize =
        WriteTable(sink, writer, start, d.Masks, MaskRecordFields(), &SerializeMaskRecord, false, "masks");
    trailer.EnterSoundCount = Int32Size(std::int64_t(d.EnterSounds.size()), "sounds");
    trailer.EnterSoundTableSize = WriteTable(sink, writer, start, d.EnterSounds, EnterSoundRecordFields(),
                                             &SerializeEnterSoundRecord, false, "sounds");

    const Placed background = writer.WriteNext("background picture");
    trailer.BackgroundImageStoredSize = Int32Size(background.StoredSize, "background picture");
    trailer.BackgroundImageSize = Int32Size(background.Size, "background picture");

    trailer.MelodyCount = Int32Size(std::int64_t(d.Melodies.size()), "melodies");
    trailer.MelodyTableSize =
        WriteTable(sink, writer, start, d.Melodies, SaverItemFields(), &SerializeSaverItem, true, "melodies");

    // An override goes in byte for byte and skips StringBlock with its length check;
    // StringBlockSize still follows from what was written.
    const Bytes strings = d.StringBlockOverride ? *d.StringBlockOverride : StringBlock(d.Texts);
    Append(sink, strings);
    trailer.StringBlockSize = Int32Size(std::int64_t(strings.size()), "string block");

    // Named data: count, directory, then the entries' data in directory order. The
    // directory is written when the sizes are known.
    Bytes count(4);
    // An override changes only the number written. The directory keeps one entry for each element
    // of d.Named.
    WriteInt32LE(count.data(), d.NamedCountOverride.value_or(Int32Size(std::int64_t(d.Named.size()), "named data")));
    Append(sink, count);
    const std::int64_t directoryStart = sink.Size();
    Bytes directory(d.Named.size() * kNamedDataEntrySize);
    Append(sink, directory);
    // Offsets count from the first byte after the directory: data of 10, 4 and 7 bytes gets 0, 10
    // and 14.
    std::int64_t dataOffset = 0;
    for (std::size_t i = 0; i < d.Named.size(); ++i) {
        const NamedSource& source = d.Named[i];
        const Placed placed = writer.WriteNext("named data " + source.Name);
        TNamedDataEntry entry;
        entry.Name = source.PadName ? NamedDataKey(source.Name) : source.Name.substr(0, kNamedDataKeyLength);
        const std::int32_t offset = Int32Size(dataOffset, "named data");
        // An Offset or Size given by the source changes this entry alone. dataOffset goes on with
        // the real sizes, so the entries after it stay correct.
        entry.Offset = source.Offset.value_or(offset);
        entry.Size = source.Size.value_or(Int32Size(placed.Size, "named data " + source.Name));
        const auto bytes = SerializeNamedDataEntry(entry);
        std::copy(bytes.begin(), bytes.end(), directory.begin() + static_cast<std::ptrdiff_t>(i * kNamedDataEntrySize));
        dataOffset += placed.Size;
    }
    sink.WriteAt(directoryStart, directory.data(), directory.size());

    // The trailer stores the package's size, itself and the signature included, so their fixed
    // length is added before they are written.
    const std::int64_t packageSize = sink.Size() - start + kTrailerAndSignatureSize;
    trailer.PackageSize = Int32Size(packageSize, "package");
    // An engine of 1000000 bytes and a package of 500000 give 1500000. The sum is capped at
    // INT32_MAX, whereas a package too large by itself throws on the line above.
    trailer.FileLength = static_cast<std::int32_t>(std::min<std::int64_t>(engineLength + packageSize, INT32_MAX));
    // Last of all, so that an override can replace any integer or byte field, computed sizes
    // included.
    ApplyOverrides(trailer, TrailerFields(), d.TrailerOverrides, "trailer");

    Append(sink, SerializeTrailer(trailer));
    sink.Append(reinterpret_cast<const std::uint8_t*>(kSignature.data()), kSignature.size());
}

}  // namespace

// The result holds no engine bytes; engineLength only enters the trailer's FileLength.
Bytes BuildPackage(const PackageDescription& d, std::int64_t engineLength)
{
    Bytes out;
    MemorySink sink(out);
    WritePackageTo(sink, d, engineLength, {});
    return out;
}

std::int64_t EngineLength(const std::string& enginePath, bool* wasSaver)
{
    struct stat info {};
    if (::stat(enginePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw PackError("cannot read file " + enginePath);
    if (wasSaver)
        *wasSaver = false;
    // A saver carries a package after its engine: only the engine part is taken.
    try {
        const PackageContents contents = ReadPackage(enginePath, false);
        // A package that starts at 0 has no engine before it, and a start past the end of the file
        // cannot be used. In both cases the whole file's length is returned and wasSaver stays
        // false.
        if (contents.PackageStart > 0 && contents.PackageStart <= std::int64_t(info.st_size)) {
            if (wasSaver)
                *wasSaver = true;
            return contents.PackageStart;
        }
    } catch (const PackageError&) {
        // No package: the file is the engine itself.
    }
    return std::int64_t(info.st_size);
}

Bytes EngineBytes(const std::string& enginePath, bool* wasSaver)
{
    const std::int64_t length = EngineLength(enginePath, wasSaver);
    Bytes file = ReadFileBytes(enginePath);
    if (std::int64_t(file.size()) > length)
        file.resize(std::size_t(length));
    return file;
}

void WritePackage(const PackageDescription& description, const std::string& path, const std::string& enginePath,
                  const WriteProgress& progress)
{
    // Written beside the target and renamed over it: a failed build leaves no half saver,
    // and a saver that is running keeps its own file while it is rebuilt.
    TemporaryOutput output(path);
    std::int64_t engineLength = 0;
    if (!enginePath.empty()) {
        engineLength = EngineLength(enginePath);
        InputFile engine(enginePath, "engine");
        Bytes chunk(kChunkSize);
        // Copies the engine part only, so a package already attached to enginePath is left behind.
        // The min keeps the last read from going past engineLength.
        for (std::int64_t copied = 0; copied < engineLength;) {
            const std::size_t n =
                engine.Read(chunk.data(), std::size_t(std::min<std::int64_t>(engineLength - copied, std::int64_t(chunk.size()))));
            if (n == 0)
                throw PackError("cannot read file " + enginePath + ": it became shorter while being read");
            output.Append(chunk.data(), n);
            copied += std::int64_t(n);
        }
    }
    WritePackageTo(output, description, engineLength, progress);
    // By now the PieceWriter and its threads are gone. With an engine the result is a program and
    // is made executable; a package alone keeps the permissions of the file it replaces.
    output.Commit(enginePath.empty() ? std::nullopt : std::optional<unsigned>(0755));
}

void WritePackage(const PackageDescription& description, const std::string& path, const std::string& enginePath,
                  std::ostream* progress)
{
    if (!progress) {
        WritePackage(description, path, enginePath, WriteProgress{});
        return;
    }
    // If the build throws, the destructor of `line` clears the terminal line before the error
    // reaches the caller. The callback's reference to `line` is used only during WritePackage.
    ProgressLine line(*progress, "writing");
    WritePackage(description, path, enginePath,
                 [&line](std::size_t done, std::size_t total, const std::string& name) { line.Step(done, total, name); });
    line.Finish();
}

namespace {

std::int64_t NowMs()
{
    // The steady clock does not jump when the system time is changed, so the intervals in Step
    // stay right.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The style depends on whether descriptor 2, standard error, is a terminal; `out` itself is not
// asked.
ProgressLine::ProgressLine(std::ostream& out, std::string verb)
    : m_out(out), m_verb(std::move(verb)), m_terminal(::isatty(2) == 1), m_startedAt(NowMs())
{
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Step(std::size_t done, std::size_t total, const std::string& name)
{
    const std::int64_t now = NowMs() - m_startedAt;
    // Nothing is shown in the first second, so quick builds stay silent. After a line at 1200 ms,
    // a terminal skips a step at 1250 and shows one at 1300, while a log gets its next line from
    // 4200 on.
    if (now < 1000 || now - m_shownAt < (m_terminal ? 100 : 3000))
        return;
    m_shownAt = now;
    m_shown = true;
    // On a terminal the line is cleared and written over; elsewhere each step gets a line of its
    // own. `done` counts finished pieces, so 1 is added to number the current one.
    m_out << (m_terminal ? "\r\033[K" : "") << m_verb << " " << done + 1 << "/" << total << ": " << name
          << (m_terminal ? "" : "\n") << std::flush;
}

// Clearing m_shown makes a second call do nothing, so the destructor may follow an explicit
// Finish. Lines written to a log stay.
void ProgressLine::Finish()
{
    if (m_shown && m_terminal)
        m_out << "\r\033[K" << std::flush;
    m_shown = false;
}

}  // namespace lumivane::pack
