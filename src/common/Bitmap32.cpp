#include "common/Bitmap32.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace lumivane {

namespace {

// From this size on a picture's pixels are pages of their own rather than heap memory.
// The heap keeps what is freed for reuse and gives little back, so freed full-screen
// pictures would stay in the process for good; pages of their own are returned, but for
// the two last freed (SparePages).
constexpr std::size_t kOwnPagesBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and the pages fault in one by one
#endif

// New pages, `length` long (whole small pages) and aligned to a huge page. Taking
// them as huge pages where the system allows it, and all at once, matters: faulting in a
// full-screen picture 4 KiB at a time costs tens of milliseconds on virtual machines, more
// than drawing into it. Only the huge pages the picture fills are huge; the rest of it
// takes small pages, so no picture holds memory it does not use (a whole huge page for the
// last few rows of a 1.1 MB picture would be almost half of it).
Color32* MapFreshPixels(std::size_t length)
{
    const std::size_t reserved = length + kHugePageBytes;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (first + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (start > first)
        ::munmap(raw, start - first);
    if (const std::size_t tail = first + reserved - (start + length); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
    auto* pixels = reinterpret_cast<void*>(start);
    // Both are hints: without them the pages simply fault in as they are first written.
    ::madvise(pixels, length, MADV_HUGEPAGE);
    ::madvise(pixels, length, MADV_POPULATE_WRITE);
    return static_cast<Color32*>(pixels);
}

// The pages of the last pictures freed, kept for the next ones. Showing an item makes and
// drops full-screen pictures of the same few sizes (the composition surface, the frame a
// screen shows, the one it showed before), and on a virtual machine the first write to
// each fresh page costs more than drawing the picture: the hypervisor maps it then. So
// the two most recently freed mappings stay, and a request of exactly one's length takes
// it. That bounds what the process holds beyond its pictures to two of them.
class SparePages {
public:
    Color32* Take(std::size_t length)
    {
        std::lock_guard lock(m_mutex);
        for (Mapping& spare : m_spares)
            if (spare.Pixels && spare.Length == length)
                return std::exchange(spare.Pixels, nullptr);
        return nullptr;
    }

    void Give(Color32* pixels, std::size_t length)
    {
        Mapping dropped{pixels, length};
        if (length <= kLargestSpareBytes) {
            std::lock_guard lock(m_mutex);
            // The older spare goes, so the two kept are the sizes used last.
            dropped = std::exchange(m_spares[1], m_spares[0]);
            m_spares[0] = {pixels, length};
        }
        if (dropped.Pixels)
            ::munmap(dropped.Pixels, dropped.Length);
    }

private:
    // A 4K screen's picture; larger ones (decoded originals) are rare and go back at once.
    static constexpr std::size_t kLargestSpareBytes = std::size_t{3840} * 2160 * 4 + kHugePageBytes;
    struct Mapping {
        Color32* Pixels = nullptr;
        std::size_t Length = 0;
    };
    std::mutex m_mutex;
    std::array<Mapping, 2> m_spares;
};

SparePages& Spares()
{
    static SparePages* spares = new SparePages;  // outlives every picture, also static ones
    return *spares;
}

Color32* MapPixels(std::size_t bytes, std::size_t& length)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    length = (bytes + page - 1) / page * page;
    if (Color32* spare = Spares().Take(length))
        return spare;
    return MapFreshPixels(length);
}

}  // namespace

Bitmap32 Bitmap32::Over(Color32* pixels, int width, int height)
{
    Bitmap32 picture;
    if (!pixels || width <= 0 || height <= 0)
        return picture;
    picture.m_pixels = std::unique_ptr<Color32[], FreePixels>(pixels, FreePixels::Foreign());
    picture.m_capacity = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.m_width = width;
    picture.m_height = height;
    return picture;
}

void Bitmap32::FreePixels::operator()(Color32* p) const
{
    if (!Owned)
        return;
    if (MappedBytes > 0)
        Spares().Give(p, MappedBytes);
    else
        std::free(p);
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
        std::unique_ptr<Color32[], FreePixels> pixels;
        if (bytes >= kOwnPagesBytes) {
            std::size_t length = 0;
            Color32* p = MapPixels(bytes, length);
            pixels = std::unique_ptr<Color32[], FreePixels>(p, FreePixels{length});
        } else {
            auto* p = static_cast<Color32*>(std::aligned_alloc(64, bytes));
            if (!p)
                throw std::bad_alloc();
            pixels = std::unique_ptr<Color32[], FreePixels>(p, FreePixels{});
        }
        m_pixels = std::move(pixels);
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
