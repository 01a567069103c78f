#include "common/Bitmap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace lumivane {

void Bitmap32::FreeAligned::operator()(Color32* p) const
{
    if (Owned)
        std::free(p);
}

Bitmap32 Bitmap32::Over(Color32* pixels, int width, int height)
{
    Bitmap32 picture;
    if (!pixels || width <= 0 || height <= 0)
        return picture;
    picture.m_pixels = std::unique_ptr<Color32[], FreeAligned>(pixels, FreeAligned{false});
    picture.m_capacity = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.m_width = width;
    picture.m_height = height;
    return picture;
}

Bitmap32::Bitmap32(int width, int height) { SetSize(width, height); }

Bitmap32::Bitmap32(const Bitmap32& other) { *this = other; }

Bitmap32& Bitmap32::operator=(const Bitmap32& other)
{
    if (this == &other)
        return *this;
    SetSize(other.m_width, other.m_height);
    if (!IsEmpty())
        std::memcpy(m_pixels.get(), other.m_pixels.get(), sizeof(Color32) * m_width * static_cast<std::size_t>(m_height));
    return *this;
}

Bitmap32::Bitmap32(Bitmap32&& other) noexcept { *this = std::move(other); }

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept
{
    m_pixels = std::move(other.m_pixels);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    return *this;
}

void Bitmap32::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (needed > m_capacity) {
        // Round up to whole cache lines; aligned_alloc wants a multiple of the alignment.
        const std::size_t bytes = (needed * sizeof(Color32) + 63) / 64 * 64;
        auto* p = static_cast<Color32*>(std::aligned_alloc(64, bytes));
        if (!p)
            throw std::bad_alloc();
        m_pixels = std::unique_ptr<Color32[], FreeAligned>(p, FreeAligned{});
        m_capacity = needed;
    }
    m_width = width;
    m_height = height;
}

void Bitmap32::Clear(Color32 color)
{
    const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
    std::fill_n(m_pixels.get(), count, color);
}

void Bitmap32::SetAlpha(std::uint8_t alpha)
{
    const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
    const Color32 a = static_cast<Color32>(alpha) << 24;
    Color32* p = m_pixels.get();
    for (std::size_t i = 0; i < count; ++i)
        p[i] = (p[i] & 0x00FFFFFFu) | a;
}

bool operator==(const Bitmap32& a, const Bitmap32& b)
{
    if (a.m_width != b.m_width || a.m_height != b.m_height)
        return false;
    if (a.IsEmpty())
        return true;
    return std::memcmp(a.m_pixels.get(), b.m_pixels.get(),
                       sizeof(Color32) * a.m_width * static_cast<std::size_t>(a.m_height)) == 0;
}

}  // namespace lumivane
