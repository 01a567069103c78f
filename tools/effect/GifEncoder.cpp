/*
 * Turns full frames into the bytes of a GIF, one image block per frame, and passes them to a sink.
 * AddFrame finds the rectangle that changed since the stored previous frame, reduces it to a
 * palette and indexes, compresses the indexes and writes the block in one piece. Reduction tries
 * the exact colours first and falls back to median cut with an ordered dither. The first AddFrame
 * also writes the header, Finish belongs after the last frame, and once the sink fails nothing
 * more is sent to it.
 */
#include "effect/GifEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lumivane::effect {

namespace {

constexpr int kMaxColors = 256;
constexpr int kMaxCodeBits = 12;

std::uint32_t Rgb24(Color32 c) { return c & 0x00FFFFFFu; }

// Exact colours: an open-addressing table of at most 256 colours. Fails (returns false)
// as soon as the area has more.
bool ExactColors(const Bitmap32& picture, const Rect& area, IndexedPicture& out)
{
    constexpr std::size_t kSlots = 1024;  // a power of two, at most a quarter full
    std::array<std::uint32_t, kSlots> keys{};
    // -1 marks a free slot; the keys cannot tell, because black has the key 0.
    std::array<std::int16_t, kSlots> slots;
    slots.fill(-1);
    out.Palette.clear();
    out.Indexes.resize(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()));
    std::size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const Color32* row = picture.Row(y);
        for (int x = area.Left; x < area.Right; ++x) {
            const std::uint32_t key = Rgb24(row[x]);
            // The product wraps at 32 bits and its top 10 bits pick one of the 1024 slots; a
            // collision moves on to the next slot, wrapping at the end.
            std::size_t slot = (key * 2654435761u) >> 22 & (kSlots - 1);
            while (slots[slot] >= 0 && keys[slot] != key)
                slot = (slot + 1) & (kSlots - 1);
            if (slots[slot] < 0) {
                // The 257th colour ends the attempt. The half-filled result does no harm, as
                // ReduceColors replaces the palette and MapDithered writes every index again.
                if (out.Palette.size() == kMaxColors)
                    return false;
                keys[slot] = key;
                slots[slot] = static_cast<std::int16_t>(out.Palette.size());
                out.Palette.push_back(0xFF000000u | key);
            }
            out.Indexes[at++] = static_cast<std::uint8_t>(slots[slot]);
        }
    }
    return true;
}

// One cell of the 5-bit-per-channel histogram.
struct Bin {
    std::array<std::uint8_t, 3> Cell;  // red, green, blue, 0..31
    std::uint64_t Count = 0;
    std::array<std::uint64_t, 3> Sum{};  // of the 8-bit channels
};

// A half-open range of the bin vector with the inclusive bounds of its cells. The boxes together
// cover the vector without overlap, so sorting inside one leaves the others valid.
struct Box {
    std::size_t Begin = 0, End = 0;  // bins
    std::uint64_t Count = 0;
    std::array<int, 3> Low{}, High{};

    int LongestAxis() const
    {
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (High[c] - Low[c] > High[axis] - Low[axis])
                axis = c;
        return axis;
    }
    // 0 means the box holds a single cell and cannot be split, as no two bins share a cell.
    int Range() const { return High[LongestAxis()] - Low[LongestAxis()]; }
};

Box MakeBox(const std::vector<Bin>& bins, std::size_t begin, std::size_t end)
{
    Box box;
    box.Begin = begin;
    box.End = end;
    box.Low = {31, 31, 31};
    box.High = {0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        box.Count += bins[i].Count;
        for (int c = 0; c < 3; ++c) {
            box.Low[c] = std::min<int>(box.Low[c], bins[i].Cell[c]);
            box.High[c] = std::max<int>(box.High[c], bins[i].Cell[c]);
        }
    }
    return box;
}

// Splits the used colour cells into up to 256 boxes and returns the mean colour of each. The area
// must not be empty, or the first box would have a Count of 0 to divide by.
std::vector<Color32> MedianCutPalette(const Bitmap32& picture, const Rect& area)
{
    std::vector<Bin> histogram(1 << 15);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const Color32* row = picture.Row(y);
        for (int x = area.Left; x < area.Right; ++x) {
            const std::uint32_t r = RedOf(row[x]), g = GreenOf(row[x]), b = BlueOf(row[x]);
            // Five bits per channel: red 200, green 100, blue 50 fall in cell 25, 12, 6, which is
            // bin 25990.
            Bin& bin = histogram[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
            ++bin.Count;
            bin.Sum[0] += r;
            bin.Sum[1] += g;
            bin.Sum[2] += b;
        }
    }
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        if (histogram[i].Count == 0)
            continue;
        Bin bin = histogram[i];
        bin.Cell = {static_cast<std::uint8_t>(i >> 10), static_cast<std::uint8_t>(i >> 5 & 31),
                    static_cast<std::uint8_t>(i & 31)};
        bins.push_back(bin);
    }

    std::vector<Box> boxes{MakeBox(bins, 0, bins.size())};
    while (boxes.size() < kMaxColors) {
        // The box whose split gains most: many pixels over a wide range of colours.
        std::size_t best = boxes.size();
        double bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const double score = static_cast<double>(boxes[i].Count) * boxes[i].Range();
            if (boxes[i].Range() > 0 && score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        if (best == boxes.size())
            break;
        // A copy, since boxes[best] is overwritten below while box.End is still needed.
        const Box box = boxes[best];
        const int axis = box.LongestAxis();
        const auto begin = bins.begin() + static_cast<std::ptrdiff_t>(box.Begin);
        const auto end = bins.begin() + static_cast<std::ptrdiff_t>(box.End);
        std::sort(begin, end, [axis](const Bin& a, const Bin& b) { return a.Cell[axis] < b.Cell[axis]; });
        // The weighted median, moved to where the axis value changes so both halves are
        // smaller than the box (the range is at least 1, so such a place exists).
        std::uint64_t seen = 0;
        std::size_t split = box.Begin + 1;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            seen += bins[i].Count;
            if (seen * 2 >= box.Count) {
                split = i + 1;
                break;
            }
        }
        // Bins with the same axis value as the median go to the lower half with it: values 3, 5,
        // 5, 9 with the median at the first 5 split before the 9.
        while (split < box.End && bins[split].Cell[axis] == bins[split - 1].Cell[axis])
            ++split;
        if (split == box.End)
            while (split > box.Begin + 1 && bins[split - 1].Cell[axis] == bins[split - 2].Cell[axis])
                --split;
        // Here the last bin differs from the one before it, so it alone becomes the upper half.
        // Neither half may be empty, because the mean below divides by its Count.
        if (split == box.End)
            --split;
        boxes[best] = MakeBox(bins, box.Begin, split);
        boxes.push_back(MakeBox(bins, split, box.End));
    }

    std::vector<Color32> palette;
    for (const Box& box : boxes) {
        std::array<std::uint64_t, 3> sum{};
        for (std::size_t i = box.Begin; i < box.End; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += bins[i].Sum[c];
        // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
        const auto mean = [&](int c) { return static_cast<std::uint32_t>((sum[c] + box.Count / 2) / box.Count); };
        palette.push_back(Rgb(mean(0), mean(1), mean(2)));
    }
    return palette;
}

int Distance2(int r, int g, int b, Color32 c)
{
    const int dr = r - static_cast<int>(RedOf(c)), dg = g - static_cast<int>(GreenOf(c)),
              db = b - static_cast<int>(BlueOf(c));
    return dr * dr + dg * dg + db * db;
}

// How far apart the palette's colours lie: the mean distance from each to its nearest other.
double MeanNearestDistance(const std::vector<Color32>& palette)
{
    if (palette.size() < 2)
        return 0;
    double total = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int nearest = std::numeric_limits<int>::max();
        for (std::size_t j = 0; j < palette.size(); ++j)
            if (i != j)
                nearest = std::min(nearest, Distance2(static_cast<int>(RedOf(palette[i])),
                                                      static_cast<int>(GreenOf(palette[i])),
                                                      static_cast<int>(BlueOf(palette[i])), palette[j]));
        total += std::sqrt(static_cast<double>(nearest));
    }
    return total / static_cast<double>(palette.size());
}

constexpr std::array<std::array<int, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

void MapDithered(const Bitmap32& picture, const Rect& area, IndexedPicture& out)
{
    // The dither moves a pixel by up to about half the gap between neighbouring palette
    // colours: enough to mix two of them, not so much that flat areas turn grainy.
    const double spread = std::clamp(MeanNearestDistance(out.Palette), 2.0, 32.0);
    std::array<std::array<int, 8>, 8> offset{};
    // Centres the thresholds on 0 and scales them: with a spread of 32, threshold 0 gives -16 and
    // 63 gives +16.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            offset[y][x] = static_cast<int>(std::lround(((kBayer[y][x] + 0.5) / 64.0 - 0.5) * spread));

    // Nearest palette entry per 6-bit-per-channel cell, found on first use.
    std::vector<std::int16_t> nearest(1 << 18, -1);
    // The answer is the entry nearest to the centre of a cell 4 levels wide, not to the pixel
    // itself: red 201 counts as 202. A cell is searched once per call, so the up to 256
    // comparisons are not repeated for every pixel.
    const auto lookup = [&](int r, int g, int b) {
        const std::size_t cell = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
        if (nearest[cell] < 0) {
            const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (std::size_t i = 0; i < out.Palette.size(); ++i) {
                const int d = Distance2(cr, cg, cb, out.Palette[i]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
            }
            nearest[cell] = static_cast<std::int16_t>(best);
        }
        return static_cast<std::uint8_t>(nearest[cell]);
    };

    out.Indexes.resize(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()));
    std::size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const Color32* row = picture.Row(y);
        // Indexed by the position in the picture, not in the area, so the pattern stays put when
        // the changed area moves between frames.
        const std::array<int, 8>& offsets = offset[static_cast<std::size_t>(y & 7)];
        for (int x = area.Left; x < area.Right; ++x) {
            // One shift for all three channels; clamping the result keeps the cell number within
            // the table.
            const int d = offsets[static_cast<std::size_t>(x & 7)];
            out.Indexes[at++] = lookup(std::clamp(static_cast<int>(RedOf(row[x])) + d, 0, 255),
                                       std::clamp(static_cast<int>(GreenOf(row[x])) + d, 0, 255),
                                       std::clamp(static_cast<int>(BlueOf(row[x])) + d, 0, 255));
        }
    }
}

// Codes of a growing width, packed from the lowest bit up.
class BitPacker {
public:
    explicit BitPacker(std::vector<std::uint8_t>& out) : m_out(out) {}
    // The code must fit in width bits, or it would spill into the codes after it. Codes 4, 1 and 5
    // of 3 bits each give the byte 0x4C and leave one bit, which Flush writes as 0x01.
    void Put(int code, int width)
    {
        m_bits |= static_cast<std::uint64_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_out.push_back(static_cast<std::uint8_t>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void Flush()
    {
        if (m_count > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_bits & 0xFF));
        m_bits = 0;
        m_count = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

void PutLittleEndian16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The size of the colour table as a power of two: 5 colours need 3 bits, 256 need 8. It is at
// least 1, as the smallest GIF table has two entries.
int PaletteBits(std::size_t colors)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < colors)
        ++bits;
    return bits;
}

// The smallest rectangle holding every pixel in which the two pictures differ; empty when
// they are the same.
Rect ChangedArea(const Bitmap32& before, const Bitmap32& after)
{
    Rect changed{after.Width(), after.Height(), 0, 0};
    for (int y = 0; y < after.Height(); ++y) {
        const Color32* a = before.Row(y);
        const Color32* b = after.Row(y);
        int x = 0;
        while (x < after.Width() && Rgb24(a[x]) == Rgb24(b[x]))
            ++x;
        if (x == after.Width())
            continue;
        int right = after.Width();
        // No bound is needed: the pixel at x differs, so the scan stops there at the latest.
        while (Rgb24(a[right - 1]) == Rgb24(b[right - 1]))
            --right;
        changed.Left = std::min(changed.Left, x);
        changed.Right = std::max(changed.Right, right);
        changed.Top = std::min(changed.Top, y);
        changed.Bottom = y + 1;
    }
    return changed.IsEmpty() ? Rect{} : changed;
}

}  // namespace

IndexedPicture ReduceColors(const Bitmap32& picture, const Rect& area)
{
    IndexedPicture out;
    if (ExactColors(picture, area, out))
        return out;
    out.Palette = MedianCutPalette(picture, area);
    MapDithered(picture, area, out);
    return out;
}

// Greedy matching: prefix is the code of the longest known string so far, and a code goes out when
// the next index no longer extends it. Indexes 1, 1, 1, 1 with a minimum size of 2 give the clear
// code 4, then 1, 6 (the new string 1, 1), 1 and the end code 5. Every index must be below the
// clear code.
void CompressLzw(const std::vector<std::uint8_t>& indexes, int minimumCodeSize, std::vector<std::uint8_t>& out)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    // The string table: (prefix code, next index) -> code, open addressing.
    constexpr std::size_t kSlots = 1 << 14;
    std::vector<std::int32_t> keys(kSlots);
    std::vector<std::int16_t> codes(kSlots, -1);
    // One bit more than an index needs, to fit the clear and end codes: with 8-bit indexes these
    // are 256 and 257, codes start at 9 bits and the first free one is 258.
    int width = minimumCodeSize + 1;
    int next = clearCode + 2;
    BitPacker packer(out);
    const auto reset = [&] {
        std::fill(codes.begin(), codes.end(), -1);
        width = minimumCodeSize + 1;
        next = clearCode + 2;
    };

    packer.Put(clearCode, width);
    if (indexes.empty()) {
        packer.Put(endCode, width);
        packer.Flush();
        return;
    }
    int prefix = indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        const int symbol = indexes[i];
        const std::int32_t key = prefix << 8 | symbol;
        // The top 14 bits of the wrapped product. The table restarts before it holds 4096 entries,
        // so it is at most a quarter full and the probe meets a free slot.
        std::size_t slot = (static_cast<std::uint32_t>(key) * 2654435761u) >> 18 & (kSlots - 1);
        while (codes[slot] >= 0 && keys[slot] != key)
            slot = (slot + 1) & (kSlots - 1);
        if (codes[slot] >= 0) {
            prefix = codes[slot];
            continue;
        }
        packer.Put(prefix, width);
        keys[slot] = key;
        codes[slot] = static_cast<std::int16_t>(next++);
        // The decoder adds each entry one code later than here, so it widens its codes
        // when its table reaches the next power of two: one code after this side does.
        if (next > (1 << width) && width < kMaxCodeBits)
            ++width;
        // A full table starts again (one entry early, as common decoders expect).
        if (next >= (1 << kMaxCodeBits) - 1) {
            // Sent at the current width, before reset narrows it, because the decoder still reads
            // at that width.
            packer.Put(clearCode, width);
            reset();
        }
        // The index that ended the match starts the next string, after a restart too.
        prefix = symbol;
    }
    packer.Put(prefix, width);
    packer.Put(endCode, width);
    packer.Flush();
}

GifEncoder::GifEncoder(Size size, Sink sink) : m_size(size), m_sink(std::move(sink)) {}

// A failure sticks: the sink is not called again, so no bytes follow a gap.
bool GifEncoder::Write(const std::vector<std::uint8_t>& bytes)
{
    if (!m_failed && !m_sink(bytes.data(), bytes.size()))
        m_failed = true;
    return !m_failed;
}

bool GifEncoder::WriteHeader()
{
    std::vector<std::uint8_t> header = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittleEndian16(header, m_size.Width);
    PutLittleEndian16(header, m_size.Height);
    header.insert(header.end(), {0x00, 0x00, 0x00});  // no global colour table
    // Repeat forever.
    header.insert(header.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03,
                                 0x01, 0x00, 0x00, 0x00});
    return Write(header);
}

// A frame of the wrong size is refused without marking the encoder as failed, so later frames can
// still be added.
bool GifEncoder::AddFrame(const Bitmap32& frame, int delayCs)
{
    if (m_failed || frame.GetSize() != m_size)
        return false;
    if (m_frames == 0 && !WriteHeader())
        return false;
    Rect area = m_frames == 0 ? frame.BoundsRect() : ChangedArea(m_previous, frame);
    // A frame that changes nothing still counts: one unchanged pixel carries its delay.
    if (area.IsEmpty())
        area = {0, 0, 1, 1};
    const IndexedPicture indexed = ReduceColors(frame, area);
    const int bits = PaletteBits(indexed.Palette.size());

    // Graphic control: keep the frame in place for the next one, no transparency.
    std::vector<std::uint8_t> bytes = {0x21, 0xF9, 0x04, 0x04};
    PutLittleEndian16(bytes, std::clamp(delayCs, 0, 0xFFFF));
    bytes.insert(bytes.end(), {0x00, 0x00});
    bytes.push_back(0x2C);
    PutLittleEndian16(bytes, area.Left);
    PutLittleEndian16(bytes, area.Top);
    PutLittleEndian16(bytes, area.Width());
    PutLittleEndian16(bytes, area.Height());
    // The low three bits give the table size as bits - 1, so 3 bits make 0x82 and 8 entries.
    bytes.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));  // local colour table
    // A decoder reads the full power of two, so 5 colours are filled up with black to 8 entries.
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        const Color32 c = i < indexed.Palette.size() ? indexed.Palette[i] : 0;
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(RedOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                                   static_cast<std::uint8_t>(BlueOf(c))});
    }
    // GIF allows no code size below 2, even for a table of two colours.
    const int minimumCodeSize = std::max(2, bits);
    bytes.push_back(static_cast<std::uint8_t>(minimumCodeSize));
    std::vector<std::uint8_t> data;
    CompressLzw(indexed.Indexes, minimumCodeSize, data);
    // A sub-block is a length byte and at most 255 bytes, so 600 bytes become 255, 255 and 90. The
    // zero length after the loop ends the data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        bytes.push_back(static_cast<std::uint8_t>(length));
        bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    bytes.push_back(0x00);
    if (!Write(bytes))
        return false;
    // Replaced only after a successful write. It is the frame as given, before colour reduction,
    // so dithering does not count as a change.
    m_previous = frame;
    ++m_frames;
    return true;
}

bool GifEncoder::Finish()
{
    // Without a frame no header went out either, so an end mark would stand alone.
    if (m_frames == 0)
        return !m_failed;
    return Write({0x3B});
}

}  // namespace lumivane::effect
