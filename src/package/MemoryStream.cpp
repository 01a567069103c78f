#include "package/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace lumivane {

void MemoryStream::Write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Appending, the common case, copies once: no zero-filling of the new room first.
    if (m_position == m_bytes.size()) {
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        m_position += size;
        return;
    }
    // A position past the end leaves a zero-filled gap, as a file seek past the end would.
    if (m_bytes.size() < m_position + size)
        m_bytes.resize(m_position + size);
    std::memcpy(m_bytes.data() + m_position, data, size);
    m_position += size;
}

std::size_t MemoryStream::Read(void* data, std::size_t size)
{
    if (m_position >= m_bytes.size())
        return 0;
    const std::size_t count = std::min(size, m_bytes.size() - m_position);
    std::memcpy(data, m_bytes.data() + m_position, count);
    m_position += count;
    return count;
}

}  // namespace lumivane
