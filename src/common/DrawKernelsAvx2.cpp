// The widest row loops again for processors with AVX2: the same arithmetic as the SSE2
// loops in DrawKernels.cpp on 8 pixels at a time. Only this file is compiled for AVX2,
// and DrawKernels.cpp calls it only after asking the processor.

#include "common/DrawKernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#include <cstdint>
#include <initializer_list>

// Every function of this file that touches 256-bit registers carries the target attribute:
// both GCC and clang read it, and clang has no counterpart of GCC's target pragma.
#define LUMIVANE_AVX2 __attribute__((target("avx2")))

namespace lumivane::kernels {

namespace {

// round(x / 255) as ((x + 128) * 257) >> 16, exact for 0 <= x <= 255 * 255.
LUMIVANE_AVX2 inline __m256i Div255Lanes(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

LUMIVANE_AVX2 inline __m256i Load(const Color32* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
LUMIVANE_AVX2 inline void Store(Color32* p, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value);
}

// The scalar tails: a plain loop over the last few pixels, same formulas as the portable set.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 127) / 255; }

inline Color32 LerpPixel(Color32 dst, Color32 src, std::uint32_t a)
{
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Div255(((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * (255 - a)) << shift;
    return out;
}

}  // namespace

LUMIVANE_AVX2 void BlendRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i masterLanes = _mm256_set1_epi16(static_cast<short>(master));
    const __m256i all255 = _mm256_set1_epi16(255);
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = Load(src + i);
        if (master == 255) {
            const unsigned alphaBits = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(s, alphaByte), alphaByte)));
            if ((alphaBits & 0x88888888u) == 0x88888888u) {
                Store(dst + i, s);
                continue;
            }
        }
        const __m256i d = Load(dst + i);
        __m256i a = Div255Lanes(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), masterLanes));
        a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        const __m256i aLow = _mm256_unpacklo_epi32(a, a);
        const __m256i aHigh = _mm256_unpackhi_epi32(a, a);
        s = _mm256_or_si256(s, alphaByte);
        const __m256i low = Div255Lanes(_mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), aLow),
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(all255, aLow))));
        const __m256i high = Div255Lanes(_mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), aHigh),
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(all255, aHigh))));
        Store(dst + i, _mm256_packus_epi16(low, high));
    }
    for (; i < count; ++i) {
        const std::uint32_t a = Div255(AlphaOf(src[i]) * master);
        dst[i] = LerpPixel(dst[i], src[i] | 0xFF000000u, a);
    }
}

LUMIVANE_AVX2 void LerpRowsAvx2(Color32* out, const Color32* base, const Color32* over, int count,
                                std::uint32_t master)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_set1_epi16(static_cast<short>(master));
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - master));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = Load(over + i);
        const __m256i d = Load(base + i);
        const __m256i low = Div255Lanes(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), a),
                                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse)));
        const __m256i high = Div255Lanes(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), a),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse)));
        Store(out + i, _mm256_packus_epi16(low, high));
    }
    for (; i < count; ++i)
        out[i] = LerpPixel(base[i], over[i], master);
}

LUMIVANE_AVX2 void LerpRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    LerpRowsAvx2(dst, dst, src, count, master);
}

LUMIVANE_AVX2 void MixRowsAvx2(Color32* out, const Color32* row0, const Color32* row1, int count,
                               std::uint32_t weight)
{
    // Byte pairs (row0, row1) times byte weights (64 - w, w): each sum is at most 255 * 64,
    // well inside the signed 16 bits of _mm256_maddubs_epi16.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>((StretchOne - weight) | (weight << 8)));
    const __m256i half = _mm256_set1_epi16(StretchOne / 2);
    const auto mix = [&](__m256i pairs) LUMIVANE_AVX2 {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(pairs, weights), half), StretchBits);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = Load(row0 + i);
        const __m256i b = Load(row1 + i);
        Store(out + i, _mm256_packus_epi16(mix(_mm256_unpacklo_epi8(a, b)), mix(_mm256_unpackhi_epi8(a, b))));
    }
    for (; i < count; ++i) {
        Color32 mixed = 0;
        for (int shift = 0; shift < 32; shift += 8)
            mixed |= ((((row0[i] >> shift) & 0xFF) * (StretchOne - weight) + ((row1[i] >> shift) & 0xFF) * weight +
                       StretchOne / 2) >>
                      StretchBits)
                     << shift;
        out[i] = mixed;
    }
}

namespace {

// Results arrive as registers of two pixels (pixel k in the low 128-bit half, k + 1 in
// the high half, four 32-bit channels each). Packing four of them leaves the pixels in the
// order 0 2 4 6 | 1 3 5 7; the final permute restores 0..7.
LUMIVANE_AVX2 inline __m256i PackEight(const __m256i* results)
{
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(results[0], results[1]),
                                               _mm256_packs_epi32(results[2], results[3]));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Byte shuffles that widen channels into 16-bit pairs for _mm256_madd_epi16, in each half.
// Horizontal: pixels l, r in bytes 0-7 become (l0 r0 l1 r1 l2 r2 l3 r3).
LUMIVANE_AVX2 inline __m256i PairNeighbours()
{
    return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                            0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}
// The same for the pair in bytes 8-15: the bottom row of a 2 x 2 neighbourhood.
LUMIVANE_AVX2 inline __m256i PairNeighboursHigh()
{
    return _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                            8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}

// Spreads the 32-bit values of items `first` and `first + 1` over the two halves.
LUMIVANE_AVX2 inline __m256i SpreadPair(__m256i values, int first)
{
    const __m256i index = _mm256_setr_epi32(first, first, first, first, first + 1, first + 1, first + 1, first + 1);
    return _mm256_permutevar8x32_epi32(values, index);
}

LUMIVANE_AVX2 inline __m128i LoadPair(const Color32* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Two pixels side by side at `top` in the low 8 bytes, the two below them in the high 8.
LUMIVANE_AVX2 inline __m128i LoadSquare(const Color32* top, int stride)
{
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(LoadPair(top)), reinterpret_cast<const double*>(top + stride)));
}

LUMIVANE_AVX2 inline __m128i LoadTwoPairs(const Color32* low, const Color32* high)
{
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(LoadPair(low)), reinterpret_cast<const double*>(high)));
}

LUMIVANE_AVX2 inline __m256i Halves(__m128i low, __m128i high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

}  // namespace

LUMIVANE_AVX2 int MixColumnsAvx2(Color32* out, const Color32* row, const std::int32_t* index,
                                 const std::uint64_t* patterns, int count)
{
    // Each 128-bit half holds two neighbour pairs; one byte shuffle puts every left channel
    // beside its right one, and a byte multiply-add by the weight patterns gives 16-bit sums.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i half = _mm256_set1_epi16(StretchOne / 2);
    const auto mixFour = [&](int first) LUMIVANE_AVX2 {
        const __m256i pairs = Halves(LoadTwoPairs(row + index[first], row + index[first + 1]),
                                     LoadTwoPairs(row + index[first + 2], row + index[first + 3]));
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(patterns + first));
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(pairs, interleave), weights), half), StretchBits);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Halves hold outputs (0 1 | 2 3) and (4 5 | 6 7); packing gives (0 1 4 5 | 2 3 6 7).
        const __m256i packed = _mm256_packus_epi16(mixFour(i), mixFour(i + 4));
        Store(out + i, _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

LUMIVANE_AVX2 int SampleRunAvx2(Color32* out, const AffineRun& run, int count)
{
    // 32-bit lanes: the caller keeps the source below 16384 pixels each way, so every
    // coordinate of the run, in 16.16, fits.
    const int stride = run.Stride;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i du = _mm256_set1_epi32(static_cast<int>(run.DU));
    const __m256i dv = _mm256_set1_epi32(static_cast<int>(run.DV));
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.U0)), _mm256_mullo_epi32(lane, du));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.V0)), _mm256_mullo_epi32(lane, dv));
    const __m256i du8 = _mm256_slli_epi32(du, 3);
    const __m256i dv8 = _mm256_slli_epi32(dv, 3);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i maxU = _mm256_set1_epi32(static_cast<int>(run.MaxU));
    const __m256i maxV = _mm256_set1_epi32(static_cast<int>(run.MaxV));
    // The neighbourhood's top-left pixel never passes the second-to-last column or row.
    const __m256i lastLeft = _mm256_set1_epi32(static_cast<int>(run.MaxU >> 16) - 1);
    const __m256i lastTop = _mm256_set1_epi32(static_cast<int>(run.MaxV >> 16) - 1);
    const __m256i fractionMask = _mm256_set1_epi32(SampleOne - 1);
    const __m256i whole = _mm256_set1_epi32(SampleOne);
    const __m256i strideLanes = _mm256_set1_epi32(stride);
    const __m256i topRow = PairNeighbours();
    const __m256i bottomRow = PairNeighboursHigh();
    const __m256i half = _mm256_set1_epi32(1 << (2 * SampleBits - 1));

    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i uc = _mm256_min_epi32(_mm256_max_epi32(u, zero), maxU);
        const __m256i vc = _mm256_min_epi32(_mm256_max_epi32(v, zero), maxV);
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
        __m256i x = _mm256_srai_epi32(uc, 16);
        __m256i y = _mm256_srai_epi32(vc, 16);
        __m256i wx = _mm256_and_si256(_mm256_srli_epi32(uc, 16 - SampleBits), fractionMask);
        __m256i wy = _mm256_and_si256(_mm256_srli_epi32(vc, 16 - SampleBits), fractionMask);
        // At the last column or row: step back one pixel and take the far one whole.
        const __m256i pastX = _mm256_cmpgt_epi32(x, lastLeft);
        const __m256i pastY = _mm256_cmpgt_epi32(y, lastTop);
        x = _mm256_min_epi32(x, lastLeft);
        y = _mm256_min_epi32(y, lastTop);
        wx = _mm256_blendv_epi8(wx, whole, pastX);
        wy = _mm256_blendv_epi8(wy, whole, pastY);
        // The four corner weights, each at most 128 * 128, so 16-bit products suffice.
        const __m256i ix = _mm256_sub_epi32(whole, wx);
        const __m256i iy = _mm256_sub_epi32(whole, wy);
        const __m256i topWeights =
            _mm256_or_si256(_mm256_mullo_epi16(ix, iy), _mm256_slli_epi32(_mm256_mullo_epi16(wx, iy), 16));
        const __m256i bottomWeights =
            _mm256_or_si256(_mm256_mullo_epi16(ix, wy), _mm256_slli_epi32(_mm256_mullo_epi16(wx, wy), 16));
        alignas(32) std::int32_t offsets[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), _mm256_add_epi32(_mm256_mullo_epi32(y, strideLanes), x));
        if (run.PrefetchAhead != 0) {
            // The rows a few target rows further on need are seldom in cache yet, and the
            // slanted walk through the source defeats the hardware prefetcher. One look per
            // 8 pixels suffices: they move well under a cache line through the source.
            const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(run.Source + offsets[0]) +
                                         static_cast<std::uintptr_t>(run.PrefetchAhead * 4);
            _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + static_cast<std::uintptr_t>(stride) * 4), _MM_HINT_T0);
        }

        __m256i results[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i squares = Halves(LoadSquare(run.Source + offsets[2 * k], stride),
                                           LoadSquare(run.Source + offsets[2 * k + 1], stride));
            const __m256i sum =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(squares, topRow), SpreadPair(topWeights, 2 * k)),
                                 _mm256_madd_epi16(_mm256_shuffle_epi8(squares, bottomRow),
                                                   SpreadPair(bottomWeights, 2 * k)));
            results[k] = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 2 * SampleBits);
        }
        Store(out + i, PackEight(results));
    }
    return i;
}

}  // namespace lumivane::kernels

#undef LUMIVANE_AVX2

#endif
