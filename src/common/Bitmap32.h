#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/Color.h"
#include "common/Geometry.h"

namespace lumivane {

// A 32-bit ARGB picture in memory and nothing else: no loading, no drawing beyond
// filling. Rows are contiguous (stride == width) and the pixel store is 64-byte aligned
// so the row loops of the drawing code vectorise. Resizing to a size that fits the
// current allocation reuses it, so per-frame buffers keep their memory. Large pictures
// (a screen, a photo) take whole pages of their own, which go back to the system as soon as
// the picture is freed.
class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height);
    Bitmap32(const Bitmap32& other);
    Bitmap32& operator=(const Bitmap32& other);
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(Bitmap32&& other) noexcept;
    ~Bitmap32() = default;

    // A picture over pixels it does not own (rows contiguous, width x height), e.g. a
    // window's back buffer drawn on in place. The memory must outlive the picture; growing
    // it past that size moves it to memory of its own. Never recycled.
    static Bitmap32 Over(Color32* pixels, int width, int height);
    bool OwnsPixels() const { return m_pixels.get_deleter().Owned; }

    // Sets the size; the content is unspecified afterwards. Negative sizes count as 0.
    void SetSize(int width, int height);
    void Clear(Color32 color = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Size GetSize() const { return {m_width, m_height}; }
    Rect BoundsRect() const { return {0, 0, m_width, m_height}; }
    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    // Pixels the current allocation holds; resizing within it allocates nothing.
    std::size_t Capacity() const { return m_capacity; }

    Color32* Bits() { return m_pixels.get(); }
    const Color32* Bits() const { return m_pixels.get(); }
    Color32* Row(int y) { return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_width; }
    const Color32* Row(int y) const { return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_width; }
    Color32 Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, Color32 c) { Row(y)[x] = c; }

    // Sets the alpha byte of every pixel, keeping the colour channels.
    void SetAlpha(std::uint8_t alpha);

    friend bool operator==(const Bitmap32& a, const Bitmap32& b);

private:
    struct FreePixels {
        FreePixels() noexcept : MappedBytes(0), Owned(true) {}
        explicit FreePixels(std::size_t mappedBytes) noexcept : MappedBytes(mappedBytes), Owned(true) {}
        // For memory the picture does not own: never freed.
        static FreePixels Foreign() noexcept
        {
            FreePixels none;
            none.Owned = false;
            return none;
        }
        void operator()(Color32* p) const;
        std::size_t MappedBytes;  // 0: from the heap; else the length of its own pages
        bool Owned;
    };
    std::unique_ptr<Color32[], FreePixels> m_pixels;
    std::size_t m_capacity = 0;  // in pixels
    int m_width = 0;
    int m_height = 0;
};

}  // namespace lumivane
