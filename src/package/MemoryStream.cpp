#include "package/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace lumivane {

void MemoryStream::Write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    // A position past the end leaves a zero-filled gap, as a file seek past the end would.
    if (bytes_.size() < position_ + size)
        bytes_.resize(position_ + size);
    std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
}

std::size_t MemoryStream::Read(void* data, std::size_t size)
{
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

}  // namespace lumivane
