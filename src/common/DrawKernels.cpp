/*
 * Blends, cross-fades, stretches and samples rows of ARGB pixels, in plain C++ and with SSE2, and
 * picks the set of loops that suits the processor. Callers take a table of function pointers from
 * Fastest or Portable and call through it; each table is built on first use and stays constant.
 * The SSE2 loops work on four pixels per step and leave the last one to three to the portable
 * loops, except affine sampling, which finishes them itself. Two AVX2 loops stop after whole
 * groups of eight, so wrappers here pass their remainder on to SSE2.
 */
#include "common/DrawKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace lumivane::kernels {

namespace {

// round(x / 255) for 0 <= x <= 255 * 255. 255 is odd, so there is never a tie; the SIMD
// loops use the equivalent ((x + 128) * 257) >> 16, exact over that range.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 127) / 255; }

// Requires a in 0..255: then s * a + d * (255 - a) is at most 255 * 255, the range in which Div255
// is exact. With s = 200, d = 100 and a = 128 the sum is 38300, which gives 150.
inline Color32 LerpPixel(Color32 dst, Color32 src, std::uint32_t a)
{
    const std::uint32_t inverse = 255 - a;
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        out |= Div255(s * a + d * inverse) << shift;
    }
    return out;
}

// Folds the master into the pixel's own alpha first and rounds there, so the result is rounded
// twice. Alpha 128 with master 128 gives 16384 / 255, an effective alpha of 64. The SIMD loops
// must keep both roundings to match.
inline Color32 BlendPixel(Color32 dst, Color32 src, std::uint32_t master)
{
    const std::uint32_t a = Div255(AlphaOf(src) * master);
    // The alpha channel is the colour formula with a source value of 255.
    return LerpPixel(dst, src | 0xFF000000u, a);
}

// weight in 0..StretchOne.
inline Color32 MixPixels(Color32 p0, Color32 p1, std::uint32_t weight)
{
    const std::uint32_t inverse = StretchOne - weight;
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c0 = (p0 >> shift) & 0xFF;
        const std::uint32_t c1 = (p1 >> shift) & 0xFF;
        // Adding half of StretchOne before the shift rounds to nearest, with ties going up:
        // channels 10 and 20 at weight 16 give 480 + 320 + 32 = 832, and 832 >> 6 is 13 for an
        // exact 12.5.
        out |= ((c0 * inverse + c1 * weight + StretchOne / 2) >> StretchBits) << shift;
    }
    return out;
}

void BlendRowPortable(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    for (int i = 0; i < count; ++i) {
        const Color32 s = src[i];
        const std::uint32_t sa = AlphaOf(s);
        // Both shortcuts only save work. An effective alpha of 255 makes the formula return the
        // source, and one of 0 makes it return the target, so the SIMD loops may skip these tests
        // and still agree.
        if (sa == 255 && master == 255)
            dst[i] = s;
        else if (sa != 0)
            dst[i] = BlendPixel(dst[i], s, master);
    }
}

// Each pixel is read from both rows before its own output is written, which is what lets out be
// the same row as base.
void LerpRowsPortable(Color32* out, const Color32* base, const Color32* over, int count, std::uint32_t master)
{
    for (int i = 0; i < count; ++i)
        out[i] = LerpPixel(base[i], over[i], master);
}

void LerpRowPortable(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    LerpRowsPortable(dst, dst, src, count, master);
}

void MixRowsPortable(Color32* out, const Color32* row0, const Color32* row1, int count, std::uint32_t weight)
{
    for (int i = 0; i < count; ++i)
        out[i] = MixPixels(row0[i], row1[i], weight);
}

// The weight is recovered from the second byte of the pattern: w = 16 is stored as the bytes 48,
// 16, so the shift by 8 yields 16. The right neighbour is read even when its weight is 0.
void MixColumnsPortable(Color32* out, const Color32* row, const std::int32_t* index, const std::uint64_t* patterns,
                        int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = MixPixels(row[index[i]], row[index[i] + 1], static_cast<std::uint32_t>(patterns[i] >> 8) & 0xFF);
}

// The source point of one sample: the top-left pixel of its 2 x 2 neighbourhood and the
// weights (0..SampleOne) of the right column and the bottom row. At the last column or row
// the neighbourhood steps one pixel back and takes the far pixel whole, so it never leaves
// the source and the result equals the edge pixel itself.
struct SamplePoint {
    int X, Y;
    std::uint32_t WeightX, WeightY;
};

inline SamplePoint Locate(const AffineRun& run, int i)
{
    // The multiplication is done in 64 bits so that a long run with a large step does not
    // overflow. Clamping comes before the split into pixel and fraction, so positions outside the
    // source take the edge pixel.
    const std::int64_t u = std::clamp<std::int64_t>(run.U0 + static_cast<std::int64_t>(i) * run.DU, 0, run.MaxU);
    const std::int64_t v = std::clamp<std::int64_t>(run.V0 + static_cast<std::int64_t>(i) * run.DV, 0, run.MaxV);
    // The bits above 16 are the pixel, and the top 7 bits of the fraction are the weight, cut off
    // rather than rounded. For u = 0x28000, that is 2.5, X is 2 and WeightX is 64.
    SamplePoint p{static_cast<int>(u >> 16), static_cast<int>(v >> 16),
                  static_cast<std::uint32_t>((u >> (16 - SampleBits)) & (SampleOne - 1)),
                  static_cast<std::uint32_t>((v >> (16 - SampleBits)) & (SampleOne - 1))};
    const int lastX = static_cast<int>(run.MaxU >> 16);
    const int lastY = static_cast<int>(run.MaxV >> 16);
    // With lastX = 9, a position of 9.0 becomes X = 8 with the full weight of 128 on column 9. A
    // source one pixel wide has no column to step back to, so X stays 0.
    if (p.X >= lastX && lastX > 0) {
        p.X = lastX - 1;
        p.WeightX = SampleOne;
    }
    if (p.Y >= lastY && lastY > 0) {
        p.Y = lastY - 1;
        p.WeightY = SampleOne;
    }
    return p;
}

void SampleRunPortable(Color32* out, const AffineRun& run, int count)
{
    const int lastX = static_cast<int>(run.MaxU >> 16);
    const int lastY = static_cast<int>(run.MaxV >> 16);
    constexpr std::uint32_t Half = 1u << (2 * SampleBits - 1);
    for (int i = 0; i < count; ++i) {
        const SamplePoint p = Locate(run, i);
        const Color32* top = run.Source + static_cast<std::ptrdiff_t>(p.Y) * run.Stride + p.X;
        // After Locate, Y can equal lastY only in a source of a single row, and X can equal lastX
        // only in one of a single column. The missing neighbour is then replaced by the pixel
        // itself, so nothing beyond the edge is read.
        const Color32* bottom = top + (p.Y < lastY ? run.Stride : 0);
        const int right = p.X < lastX ? 1 : 0;
        const std::uint32_t ix = SampleOne - p.WeightX;
        const std::uint32_t iy = SampleOne - p.WeightY;
        // The four products always add up to 128 * 128 = 16384, so a flat area keeps its colour.
        // Weights of 64 and 32 give 6144, 6144, 2048 and 2048.
        const std::uint32_t weights[4] = {ix * iy, p.WeightX * iy, ix * p.WeightY, p.WeightX * p.WeightY};
        const Color32 corners[4] = {top[0], top[right], bottom[0], bottom[right]};
        Color32 mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Starting from half of 16384 turns the final shift by 14 into rounding to nearest.
            std::uint32_t sum = Half;
            for (int k = 0; k < 4; ++k)
                sum += ((corners[k] >> shift) & 0xFF) * weights[k];
            mixed |= (sum >> (2 * SampleBits)) << shift;
        }
        out[i] = mixed;
    }
}

#if defined(__SSE2__)

// Takes unsigned 16-bit lanes up to 255 * 255 = 65025; adding 128 still fits. The high-half
// multiply supplies the shift by 16 and has to be the unsigned one, as sums above 32767 would
// count as negative in the signed form.
inline __m128i Div255Lanes(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

void BlendRowSse2(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i masterLanes = _mm_set1_epi16(static_cast<short>(master));
    const __m128i all255 = _mm_set1_epi16(255);
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // The masked colour bytes are 0 on both sides and so compare equal whatever the pixel
        // holds. Only bits 3, 7, 11 and 15 say anything, one per alpha byte, hence the 0x8888
        // below.
        const int alphaBits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, alphaByte), alphaByte));
        if (master == 255 && (alphaBits & 0x8888) == 0x8888) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // The effective alpha of the four pixels, one per 32-bit lane, then spread to
        // the four channels of each pixel.
        __m128i a = Div255Lanes(_mm_mullo_epi16(_mm_srli_epi32(s, 24), masterLanes));
        // Copies each alpha into the upper 16 bits of its lane; the unpacks then double the lanes,
        // giving four equal 16-bit alphas per pixel, in line with the widened channels.
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i aLow = _mm_unpacklo_epi32(a, a);
        const __m128i aHigh = _mm_unpackhi_epi32(a, a);
        // Must come after the effective alpha has been taken from s, since it overwrites the
        // source alpha with 255 to make the alpha channel follow the colour formula.
        s = _mm_or_si128(s, alphaByte);
        const __m128i low = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLow),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero),
                                                                      _mm_sub_epi16(all255, aLow))));
        const __m128i high = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHigh),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero),
                                                                       _mm_sub_epi16(all255, aHigh))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    BlendRowPortable(dst + i, src + i, count - i, master);
}

// Both rows are loaded before the store, so out may be base here too. The two products of a lane
// sum to at most 65025 and do not wrap in 16 bits.
void LerpRowsSse2(Color32* out, const Color32* base, const Color32* over, int count, std::uint32_t master)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_set1_epi16(static_cast<short>(master));
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - master));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i low = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse)));
        const __m128i high = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    LerpRowsPortable(out + i, base + i, over + i, count - i, master);
}

void LerpRowSse2(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    LerpRowsSse2(dst, dst, src, count, master);
}

// The largest lane sum is 255 * 64 + 32 = 16352, so 16-bit arithmetic is enough for any weight
// from 0 to 64.
void MixRowsSse2(Color32* out, const Color32* row0, const Color32* row1, int count, std::uint32_t weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w1 = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i w0 = _mm_set1_epi16(static_cast<short>(StretchOne - weight));
    const __m128i half = _mm_set1_epi16(StretchOne / 2);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i));
        const __m128i low = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1)),
                          half),
            StretchBits);
        const __m128i high = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1)),
                          half),
            StretchBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    MixRowsPortable(out + i, row0 + i, row1 + i, count - i, weight);
}

inline __m128i LoadPair(const Color32* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Each argument is one pixel as four 32-bit channels, stored in argument order. The packs
// saturate, but channels in 0..255 pass through unchanged.
inline void StoreFour(Color32* out, __m128i p0, __m128i p1, __m128i p2, __m128i p3)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
}

// Two neighbouring pixels, loaded as 8 bytes, mixed by their weight pattern: the channels
// are interleaved as (left, right) 16-bit pairs so one multiply-add gives each channel.
void MixColumnsSse2(Color32* out, const Color32* row, const std::int32_t* index, const std::uint64_t* patterns,
                    int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(StretchOne / 2);
    const auto mix = [&](int k) {
        const __m128i wide = _mm_unpacklo_epi8(LoadPair(row + index[k]), zero);
        // The byte shift brings the right pixel's channels down beside the left one's. The widened
        // pattern has the same (left, right) order, so the multiply-add yields left * (64 - w) +
        // right * w per channel.
        const __m128i interleaved = _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
        const __m128i weights =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(patterns + k)), zero);
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(interleaved, weights), half), StretchBits);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        StoreFour(out + i, mix(i), mix(i + 1), mix(i + 2), mix(i + 3));
    // row is not advanced with the other pointers because the entries of index count from the
    // start of the row.
    MixColumnsPortable(out + i, row, index + i, patterns + i, count - i);
}

// Reads all four pixels of the neighbourhood without the edge tests of the portable loop, so it
// relies on a source at least two pixels wide and high.
inline __m128i SampleSse2(const AffineRun& run, int i)
{
    const SamplePoint p = Locate(run, i);
    const Color32* top = run.Source + static_cast<std::ptrdiff_t>(p.Y) * run.Stride + p.X;
    const std::uint32_t ix = SampleOne - p.WeightX;
    const std::uint32_t iy = SampleOne - p.WeightY;
    const auto pairUp = [](__m128i pair) {
        const __m128i wide = _mm_unpacklo_epi8(pair, _mm_setzero_si128());
        return _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
    };
    // One 32-bit lane carries the left weight in its low half and the right weight in its high
    // half. Each is at most 16384 and so fits the signed 16-bit factors of the multiply-add; 8
    // weight bits would reach 65536 and not fit.
    const __m128i upper = _mm_madd_epi16(pairUp(LoadPair(top)),
                                         _mm_set1_epi32(static_cast<int>(ix * iy | (p.WeightX * iy) << 16)));
    const __m128i lower = _mm_madd_epi16(pairUp(LoadPair(top + run.Stride)),
                                         _mm_set1_epi32(static_cast<int>(ix * p.WeightY | (p.WeightX * p.WeightY) << 16)));
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(upper, lower), _mm_set1_epi32(1 << (2 * SampleBits - 1))),
                          2 * SampleBits);
}

void SampleRunSse2(Color32* out, const AffineRun& run, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        if (run.PrefetchAhead != 0) {
            // See SampleRunAvx2: the slanted walk needs the rows ahead fetched early.
            const SamplePoint p = Locate(run, i);
            // The address is computed as an integer because it may lie outside the source, where
            // pointer arithmetic would be undefined. Unsigned wrap-around also makes a negative
            // PrefetchAhead work. The factor 4 is the size of a pixel in bytes.
            const std::uintptr_t ahead =
                reinterpret_cast<std::uintptr_t>(run.Source + static_cast<std::ptrdiff_t>(p.Y) * run.Stride + p.X) +
                static_cast<std::uintptr_t>(run.PrefetchAhead * 4);
            _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + static_cast<std::uintptr_t>(run.Stride) * 4), _MM_HINT_T0);
        }
        StoreFour(out + i, SampleSse2(run, i), SampleSse2(run, i + 1), SampleSse2(run, i + 2), SampleSse2(run, i + 3));
    }
    for (; i < count; ++i) {
        const __m128i one = SampleSse2(run, i);
        out[i] = static_cast<Color32>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(one, one), one)));
    }
}

#endif

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

void MixColumnsAvx2ThenSse2(Color32* out, const Color32* row, const std::int32_t* index,
                            const std::uint64_t* patterns, int count)
{
    const int done = MixColumnsAvx2(out, row, index, patterns, count);
    MixColumnsSse2(out + done, row, index + done, patterns + done, count - done);
}

// MaxU >> 16 is the last column, so a last column or row of 16383 or more goes to SSE2. Below
// that, clamped 16.16 coordinates stay under 2^30 and fit signed 32-bit lanes.
constexpr std::int64_t Avx2SampleLimit = static_cast<std::int64_t>(16383) << 16;

void SampleRunAvx2ThenSse2(Color32* out, const AffineRun& run, int count)
{
    if (run.MaxU >= Avx2SampleLimit || run.MaxV >= Avx2SampleLimit) {
        SampleRunSse2(out, run, count);
        return;
    }
    const int done = SampleRunAvx2(out, run, count);
    if (done == count)
        return;
    // The remainder continues from a copy whose start is moved on by the samples already done. For
    // count = 13, AVX2 does 8 and the copy begins at sample 8. The start is moved unclamped, so
    // Locate sees the same positions as in one uninterrupted run.
    AffineRun rest = run;
    rest.U0 += done * run.DU;
    rest.V0 += done * run.DV;
    SampleRunSse2(out + done, rest, count - done);
}

#endif

// SSE2 is settled when compiling, AVX2 by asking the processor. The four row loops go in directly
// since they finish their own tails; the other two need the wrappers, which exist only with SSE2.
PixelKernels ChooseFastest()
{
#if defined(__SSE2__)
    PixelKernels kernels{BlendRowSse2, LerpRowSse2, LerpRowsSse2, MixRowsSse2, MixColumnsSse2, SampleRunSse2};
#else
    PixelKernels kernels = Portable();
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx2")) {
        kernels.BlendRow = BlendRowAvx2;
        kernels.LerpRow = LerpRowAvx2;
        kernels.LerpRows = LerpRowsAvx2;
        kernels.MixRows = MixRowsAvx2;
#if defined(__SSE2__)
        kernels.MixColumns = MixColumnsAvx2ThenSse2;
        kernels.SampleRun = SampleRunAvx2ThenSse2;
#endif
    }
#endif
    return kernels;
}

}  // namespace

const PixelKernels& Portable()
{
    // The entries are matched by position, so their order must follow the members of PixelKernels.
    static const PixelKernels kernels{BlendRowPortable,   LerpRowPortable,    LerpRowsPortable,
                                      MixRowsPortable,    MixColumnsPortable, SampleRunPortable};
    return kernels;
}

const PixelKernels& Fastest()
{
    // The processor is asked only on the first call; initialisation of a local static is
    // thread-safe, so concurrent first callers get the same finished table.
    static const PixelKernels kernels = ChooseFastest();
    return kernels;
}

}  // namespace lumivane::kernels
