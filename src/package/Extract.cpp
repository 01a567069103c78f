#include "package/Extract.h"

#include "package/PackageFile.h"
#include "package/TempFolder.h"

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace lumivane {

namespace {

// Reads the stored bytes of a compressed block and inflates at most size bytes of them.
// Returns what was produced, or nothing when the stored range cannot be read (not inside
// the file), so that no target is created for it.
std::optional<std::vector<std::uint8_t>> InflateBlock(const std::string& sourceFile, std::int64_t size,
                                                      std::int64_t storedSize, std::int64_t position)
{
    std::vector<std::uint8_t> output;
    if (size <= 0 || storedSize <= 0)
        return output;
    std::vector<std::uint8_t> stored;
    {
        PackageFile file(sourceFile);
        if (!RangeFits(position, storedSize, file.Length()))
            return std::nullopt;
        stored.resize(static_cast<std::size_t>(storedSize));
        file.ReadAt(position, stored.data(), stored.size());
    }

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return output;
    // zlib counts in 32-bit units; feed and collect in slices so blocks above 4 GiB work.
    constexpr std::size_t kSlice = 1u << 20;
    std::size_t consumed = 0;
    std::vector<std::uint8_t> slice(kSlice);
    const auto limit = static_cast<std::uint64_t>(size);
    int status = Z_OK;
    while (status == Z_OK && output.size() < limit) {
        if (zs.avail_in == 0 && consumed < stored.size()) {
            const std::size_t take = std::min(kSlice, stored.size() - consumed);
            zs.next_in = stored.data() + consumed;
            zs.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kSlice, limit - output.size()));
        zs.next_out = slice.data();
        zs.avail_out = static_cast<uInt>(want);
        status = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = want - zs.avail_out;
        output.insert(output.end(), slice.data(), slice.data() + produced);
        if (status == Z_BUF_ERROR && produced == 0 && zs.avail_in == 0 && consumed >= stored.size())
            break;  // the stored data ended before the zlib stream did
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    inflateEnd(&zs);
    return output;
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

}  // namespace

void ExtractBlockToStream(MemoryStream& stream, const std::string& sourceFile, bool compressed,
                          std::int64_t size, std::int64_t storedSize, std::int64_t position)
{
    const std::size_t start = stream.Position();
    try {
        if (compressed) {
            if (const auto bytes = InflateBlock(sourceFile, size, storedSize, position))
                stream.Write(bytes->data(), bytes->size());
        } else {
            PackageFile file(sourceFile);
            std::int64_t remaining = RawCount(size, position, file.Length());
            std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(remaining, kExtractChunkSize)));
            while (remaining > 0) {
                const std::size_t want = static_cast<std::size_t>(std::min(remaining, kExtractChunkSize));
                const std::size_t got = file.ReadSomeAt(position, chunk.data(), want);
                stream.Write(chunk.data(), got);
                if (got < want)
                    break;
                position += static_cast<std::int64_t>(got);
                remaining -= static_cast<std::int64_t>(got);
            }
        }
    } catch (...) {
        // Swallowed by contract: the caller finds out when it uses the stream.
    }
    stream.SetPosition(start);
}

void ExtractBlockToFile(const std::string& sourceFile, const std::string& targetFile, bool compressed,
                        std::int64_t size, std::int64_t storedSize, std::int64_t position)
{
    try {
        if (compressed) {
            const auto bytes = InflateBlock(sourceFile, size, storedSize, position);
            if (!bytes)
                return;
            const int fd = CreateTempFile(targetFile);
            if (fd < 0)
                return;
            WriteAll(fd, bytes->data(), bytes->size());
            ::close(fd);
            return;
        }
        PackageFile file(sourceFile);
        const int fd = CreateTempFile(targetFile);
        if (fd < 0)
            return;
        std::int64_t remaining = RawCount(size, position, file.Length());
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(remaining, kExtractChunkSize)));
        while (remaining > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min(remaining, kExtractChunkSize));
            const std::size_t got = file.ReadSomeAt(position, chunk.data(), want);
            if (!WriteAll(fd, chunk.data(), got) || got < want)
                break;
            position += static_cast<std::int64_t>(got);
            remaining -= static_cast<std::int64_t>(got);
        }
        ::close(fd);
    } catch (...) {
        // Swallowed by contract: the target may be missing, empty or short.
    }
}

}  // namespace lumivane
