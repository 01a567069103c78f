#include "package/Extract.h"

#include "package/PackageFile.h"
#include "package/TempFolder.h"

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace lumivane {

namespace {

// Takes the bytes of a block as they are produced; false when the destination failed,
// which ends the extraction (the error is swallowed like every other).
using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

bool CancelRequested(const ExtractControl& control) { return control.Cancelled && control.Cancelled(); }

// A work buffer sized to the block, never more than a chunk, and not zero-filled: a
// 400-byte block costs 400 bytes, not a fresh chunk.
std::unique_ptr<std::uint8_t[]> ChunkBuffer(std::int64_t blockSize)
{
    return std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::clamp<std::int64_t>(blockSize, 1, kExtractChunkSize)));
}

enum class Step { Go, Stop, Refuse };

// Hands the produced pieces to the sink, the first one through the head check.
class Delivery {
public:
    Delivery(const ExtractControl& control, const Sink& sink)
        : m_control(control), m_sink(sink), m_headPending(static_cast<bool>(control.AcceptHead))
    {
    }

    // The size of the next piece: while the head check waits, no more than the head.
    std::size_t Limit(std::size_t want) const { return m_headPending ? std::min(want, kBlockHeadSize) : want; }

    Step Deliver(const std::uint8_t* data, std::size_t size)
    {
        if (m_headPending) {
            m_headPending = false;
            if (!m_control.AcceptHead(std::span(data, size)))
                return Step::Refuse;
        }
        return m_sink(data, size) ? Step::Go : Step::Stop;
    }

private:
    const ExtractControl& m_control;
    const Sink& m_sink;
    bool m_headPending;
};

// What a block amounts to in the file: whether it can be read at all (a compressed
// block's stored bytes must lie inside the file) and how many bytes it gives at most.
struct BlockPlan {
    bool Readable = true;
    std::int64_t Size = 0;
};

// The byte count of a raw copy: size 0 means the whole source length; the range is cut to
// what the file holds so that no read or allocation goes beyond it.
std::int64_t RawCount(std::int64_t size, std::int64_t position, std::int64_t fileLength)
{
    if (size == 0)
        size = fileLength;
    if (size < 0 || position < 0 || position >= fileLength)
        return 0;
    return std::min(size, fileLength - position);
}

BlockPlan PlanBlock(const PackageFile& file, bool compressed, std::int64_t size, std::int64_t storedSize,
                    std::int64_t position)
{
    if (!compressed)
        return {true, RawCount(size, position, file.Length())};
    if (size <= 0 || storedSize <= 0)
        return {true, 0};
    if (!RangeFits(position, storedSize, file.Length()))
        return {false, 0};
    return {true, size};
}

ExtractResult CopyRaw(const PackageFile& file, std::int64_t count, std::int64_t position,
                      const ExtractControl& control, const Sink& sink)
{
    const auto buffer = ChunkBuffer(count);
    Delivery delivery(control, sink);
    while (count > 0) {
        if (CancelRequested(control))
            return ExtractResult::Cancelled;
        const std::size_t want = delivery.Limit(static_cast<std::size_t>(std::min(count, kExtractChunkSize)));
        const std::size_t got = file.ReadSomeAt(position, buffer.get(), want);
        if (got == 0)
            break;
        const Step step = delivery.Deliver(buffer.get(), got);
        if (step == Step::Refuse)
            return ExtractResult::Refused;
        if (step == Step::Stop || got < want)
            break;
        position += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
    }
    return ExtractResult::Done;
}

// Inflates at most size bytes from the storedSize bytes at position, a chunk of input or
// output at a time, so that neither the stored nor the inflated block is ever held whole.
ExtractResult Inflate(const PackageFile& file, std::int64_t size, std::int64_t storedSize, std::int64_t position,
                      const ExtractControl& control, const Sink& sink)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return ExtractResult::Done;
    struct End {
        z_stream& Stream;
        ~End() { inflateEnd(&Stream); }
    } end{zs};

    const auto input = ChunkBuffer(storedSize);
    const auto output = ChunkBuffer(size);
    Delivery delivery(control, sink);
    std::int64_t unread = storedSize;
    std::int64_t remaining = size;
    int status = Z_OK;
    while (remaining > 0 && status == Z_OK) {
        const std::size_t want = delivery.Limit(static_cast<std::size_t>(std::min(remaining, kExtractChunkSize)));
        zs.next_out = output.get();
        zs.avail_out = static_cast<uInt>(want);
        while (zs.avail_out > 0 && status == Z_OK) {
            if (zs.avail_in == 0) {
                if (unread == 0)
                    break;
                // Reading a chunk is a step of its own: a stream of empty blocks may take
                // many of them before it produces anything.
                if (CancelRequested(control))
                    return ExtractResult::Cancelled;
                const std::size_t take = static_cast<std::size_t>(std::min(unread, kExtractChunkSize));
                const std::size_t got = file.ReadSomeAt(position, input.get(), take);
                if (got == 0)
                    break;  // a read error ends the stored data here
                position += static_cast<std::int64_t>(got);
                unread -= static_cast<std::int64_t>(got);
                zs.next_in = input.get();
                zs.avail_in = static_cast<uInt>(got);
            }
            status = inflate(&zs, Z_NO_FLUSH);
        }
        const std::size_t produced = want - zs.avail_out;
        if (produced == 0)
            break;
        const Step step = delivery.Deliver(output.get(), produced);
        if (step == Step::Refuse)
            return ExtractResult::Refused;
        if (step == Step::Stop || produced < want)
            break;  // the destination failed, or the stream or its stored bytes ended
        remaining -= static_cast<std::int64_t>(produced);
        if (remaining > 0 && CancelRequested(control))
            return ExtractResult::Cancelled;
    }
    return ExtractResult::Done;
}

ExtractResult Produce(const PackageFile& file, bool compressed, const BlockPlan& plan, std::int64_t storedSize,
                      std::int64_t position, const ExtractControl& control, const Sink& sink)
{
    if (plan.Size <= 0)
        return ExtractResult::Done;
    return compressed ? Inflate(file, plan.Size, storedSize, position, control, sink)
                      : CopyRaw(file, plan.Size, position, control, sink);
}

bool TooLarge(const BlockPlan& plan, const ExtractControl& control)
{
    return control.MaxSize > 0 && plan.Size > control.MaxSize;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

ExtractResult ExtractBlockToStream(MemoryStream& stream, const std::string& sourceFile, bool compressed,
                                   std::int64_t size, std::int64_t storedSize, std::int64_t position,
                                   const ExtractControl& control)
{
    const std::size_t start = stream.Position();
    const std::size_t formerSize = stream.Size();
    ExtractResult result = ExtractResult::Done;
    try {
        PackageFile file(sourceFile);
        const BlockPlan plan = PlanBlock(file, compressed, size, storedSize, position);
        if (TooLarge(plan, control)) {
            result = ExtractResult::Refused;
        } else if (plan.Readable) {
            // A block the caller bounds gets its room at once, so it is not copied as it
            // grows; pages that are never written are never touched.
            if (control.MaxSize > 0 && plan.Size > 0)
                stream.Bytes().reserve(start + static_cast<std::size_t>(plan.Size));
            const Sink append = [&stream](const std::uint8_t* data, std::size_t count) {
                stream.Write(data, count);
                return true;
            };
            result = Produce(file, compressed, plan, storedSize, position, control, append);
        }
    } catch (...) {
        // Swallowed by contract: the caller finds out when it uses the stream.
    }
    if (result != ExtractResult::Done && stream.Size() > formerSize)
        stream.Bytes().resize(formerSize);
    stream.SetPosition(start);
    return result;
}

ExtractResult ExtractBlockToFile(const std::string& sourceFile, const std::string& targetFile, bool compressed,
                                 std::int64_t size, std::int64_t storedSize, std::int64_t position,
                                 const ExtractControl& control)
{
    ExtractResult result = ExtractResult::Done;
    bool created = false;
    try {
        PackageFile file(sourceFile);
        const BlockPlan plan = PlanBlock(file, compressed, size, storedSize, position);
        if (TooLarge(plan, control))
            return ExtractResult::Refused;
        if (!plan.Readable)
            return ExtractResult::Done;
        const FileDescriptor target(CreateTempFile(targetFile));
        if (target.Get() < 0)
            return ExtractResult::Done;
        created = true;
        const Sink write = [fd = target.Get()](const std::uint8_t* data, std::size_t count) {
            return WriteAll(fd, data, count);
        };
        result = Produce(file, compressed, plan, storedSize, position, control, write);
    } catch (...) {
        // Swallowed by contract: the target may be missing, empty or short.
    }
    if (result != ExtractResult::Done && created)
        ::unlink(targetFile.c_str());
    return result;
}

}  // namespace lumivane
