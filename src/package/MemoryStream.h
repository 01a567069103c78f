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
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position; }

    void Clear()
    {
        bytes_.clear();
        position_ = 0;
    }

    void Write(const void* data, std::size_t size);
    std::size_t Read(void* data, std::size_t size);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace lumivane
