// The widest row loops again for processors with AVX2: the same arithmetic as the SSE2
// loops in DrawKernels.cpp on 8 pixels at a time. Only this file is compiled for AVX2,
// and DrawKernels.cpp calls it only after asking the processor.

#include "common/DrawKernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace lumivane::kernels {

namespace {

inline __m256i Div255Lanes(__m256i x)
{
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

inline __m256i Load(const Color32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(Color32* p, __m256i value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value); }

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

void BlendRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master)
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

void LerpRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_set1_epi16(static_cast<short>(master));
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - master));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = Load(src + i);
        const __m256i d = Load(dst + i);
        const __m256i low = Div255Lanes(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), a),
                                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse)));
        const __m256i high = Div255Lanes(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), a),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse)));
        Store(dst + i, _mm256_packus_epi16(low, high));
    }
    for (; i < count; ++i)
        dst[i] = LerpPixel(dst[i], src[i], master);
}

void MixRowsAvx2(Color32* out, const Color32* row0, const Color32* row1, int count, std::uint32_t weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w1 = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i w0 = _mm256_set1_epi16(static_cast<short>(256 - weight));
    const __m256i half = _mm256_set1_epi16(128);
    const auto mix = [&](__m256i a, __m256i b) {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)), half), 8);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = Load(row0 + i);
        const __m256i b = Load(row1 + i);
        Store(out + i, _mm256_packus_epi16(mix(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                           mix(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero))));
    }
    for (; i < count; ++i) {
        Color32 mixed = 0;
        for (int shift = 0; shift < 32; shift += 8)
            mixed |= ((((row0[i] >> shift) & 0xFF) * (256 - weight) + ((row1[i] >> shift) & 0xFF) * weight + 128) >> 8)
                     << shift;
        out[i] = mixed;
    }
}

}  // namespace lumivane::kernels

#pragma GCC pop_options

#endif
