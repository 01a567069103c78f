#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivane {

// A byte buffer with a position, the destination of block extraction and named streams.
// Write stores at the position, overwriting what is there and growing the buffer as
// needed, and moves the position past the written bytes; Read copies from the position.
class MemoryStream {
public:
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    std::size_t Position() const { return m_position; }
    void SetPosition(std::size_t position) { m_position = position; }

    void Clear()
    {
        m_bytes.clear();
        m_position = 0;
    }

    void Write(const void* data, std::size_t size);
    std::size_t Read(void* data, std::size_t size);

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace lumivane
