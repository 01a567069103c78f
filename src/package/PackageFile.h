#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumivane {

// The program file opened for one access: every read of the package opens the file, seeks,
// reads and closes it again (the destructor closes), so no handle stays open between
// operations. Positions are 64-bit.
class PackageFile {
public:
    explicit PackageFile(const std::string& path);  // throws PackageError
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    std::int64_t Length() const { return m_length; }

    // Reads exactly size bytes at position; throws PackageError when the range does not lie
    // inside the file or the read comes up short.
    void ReadAt(std::int64_t position, void* buffer, std::size_t size) const;
    // Reads up to size bytes at position and returns how many were read; 0 at or past the
    // end or on an error. Never throws.
    std::size_t ReadSomeAt(std::int64_t position, void* buffer, std::size_t size) const noexcept;

private:
    int m_fd = -1;
    std::int64_t m_length = 0;
};

// A stored range of a file mapped read-only: the bytes are the system's cached pages of
// the file, nothing is read into memory of the process's own and nothing is copied. Empty
// when the range does not lie inside the file or cannot be mapped; the caller then reads it
// the usual way. The file is not kept open; the mapping lives until the block goes.
class MappedBlock {
public:
    MappedBlock(const std::string& path, std::int64_t position, std::int64_t size) noexcept;
    ~MappedBlock();
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    bool IsMapped() const { return m_mapping != nullptr; }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

private:
    void* m_mapping = nullptr;
    std::size_t m_length = 0;
    std::span<const std::uint8_t> m_bytes;
};

// True when [position, position + size) lies inside [0, limit); all values 64-bit, negative
// ones never fit.
inline bool RangeFits(std::int64_t position, std::int64_t size, std::int64_t limit)
{
    return position >= 0 && size >= 0 && position <= limit && size <= limit - position;
}

}  // namespace lumivane
