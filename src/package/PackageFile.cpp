/*
 * Gives read access to one regular file in two ways: copying reads through a descriptor held as
 * long as the object lives, and a read-only mapping of a single range. ReadAt checks the range
 * against the length taken at opening, then relies on ReadSomeAt, which turns a failure into a
 * smaller count. The mapping reports failure by staying empty instead of throwing.
 */
#include "package/PackageFile.h"

#include "package/PackageError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

PackageFile::PackageFile(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw PackageError("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        throw PackageError(path + " is not a regular file");
    }
    m_length = static_cast<std::int64_t>(info.st_size);
}

PackageFile::~PackageFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PackageFile::ReadAt(std::int64_t position, void* buffer, std::size_t size) const
{
    if (!RangeFits(position, static_cast<std::int64_t>(size), m_length))
        throw PackageError("read of " + std::to_string(size) + " bytes at " + std::to_string(position) +
                           " lies beyond the end of the file (" + std::to_string(m_length) + " bytes)");
    if (ReadSomeAt(position, buffer, size) != size)
        throw PackageError("short read at " + std::to_string(position));
}

std::size_t PackageFile::ReadSomeAt(std::int64_t position, void* buffer, std::size_t size) const noexcept
{
    if (position < 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // pread may return less than asked, so the loop runs until size is reached, the file ends or
    // an error comes. Bytes read before an error still count.
    while (done < size) {
        const ssize_t got = ::pread(m_fd, out + done, size - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

MappedBlock::MappedBlock(const std::string& path, std::int64_t position, std::int64_t size) noexcept
{
    if (size <= 0)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && RangeFits(position, size, info.st_size)) {
        const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
        // mmap wants an offset on a page boundary. With 4096-byte pages, position 10000 and size
        // 500 give start 8192 and length 2308, and the block begins 1808 bytes into the mapping.
        const std::int64_t start = position / page * page;
        const auto length = static_cast<std::size_t>(position - start + size);
        void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
        if (mapping != MAP_FAILED) {
            // The whole block is about to be read: ask for it at once rather than a page per fault.
            ::madvise(mapping, length, MADV_WILLNEED);
            // munmap needs the page-aligned address and the full length, not those of the block.
            m_mapping = mapping;
            m_length = length;
            m_bytes = std::span(static_cast<const std::uint8_t*>(mapping) + (position - start), static_cast<std::size_t>(size));
        }
    }
    ::close(fd);
}

MappedBlock::~MappedBlock()
{
    if (m_mapping)
        ::munmap(m_mapping, m_length);
}

}  // namespace lumivane
