#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Color.h"

// The inner loops of the drawing verbs, one row at a time. Draw.cpp chooses what to do
// once per call; these only run over pixels. Every variant (portable, SSE2, AVX2) gives
// bit-identical results, so the tests of the portable definition cover them all.

namespace lumivane::kernels {

// Source-to-destination with the blend of Draw.h, master alpha 1..255.
using BlendRowFunction = void (*)(Color32* dst, const Color32* src, int count, std::uint32_t master);

// Every channel, alpha included: dst = round((src * m + dst * (255 - m)) / 255).
using LerpRowFunction = void (*)(Color32* dst, const Color32* src, int count, std::uint32_t master);
// The same mix of two rows written to a third in one pass: out = round((over * m + base *
// (255 - m)) / 255). out may be base itself (then it is LerpRow); otherwise it must not
// overlap either source.
using LerpRowsFunction = void (*)(Color32* out, const Color32* base, const Color32* over, int count,
                                  std::uint32_t master);

// Stretch weights are in 1/64ths (0..StretchOne): small enough for byte multiplies.
constexpr int StretchBits = 6;
constexpr int StretchOne = 1 << StretchBits;

// A stretch weight w as the bytes (64 - w, w) four times: one pattern per target column.
constexpr std::uint64_t StretchWeightPattern(std::uint32_t w)
{
    return 0x0001000100010001ull * ((StretchOne - w) | (w << 8));
}

// Vertical bilinear step: out = (row0 * (64 - weight) + row1 * weight + 32) >> 6 per channel.
using MixRowsFunction = void (*)(Color32* out, const Color32* row0, const Color32* row1, int count,
                                 std::uint32_t weight);

// Horizontal bilinear step: out[i] mixes row[index[i]] and row[index[i] + 1] like MixRows,
// with the weight given by patterns[i] = StretchWeightPattern(w). row[index[i] + 1] must be
// readable.
using MixColumnsFunction = void (*)(Color32* out, const Color32* row, const std::int32_t* index,
                                    const std::uint64_t* patterns, int count);

// One run of an affine sampling: for i < count, the source point (u, v) in 16.16 fixed
// point is (u0 + i * du, v0 + i * dv) clamped to [0, maxU] x [0, maxV] (in 16.16), and
// out[i] is the bilinear sample there: positions to 1/128 pixel, the four corner weights
// (at most 128 * 128 each, summing to 128 * 128) applied in one step and rounded once.
constexpr int SampleBits = 7;
constexpr int SampleOne = 1 << SampleBits;

struct AffineRun {
    const Color32* Source;
    int Stride;  // in pixels
    std::int64_t MaxU, MaxV;
    std::int64_t U0, V0, DU, DV;
    // Where (in pixels from a sample's top-left pixel) the samples of a row a little further
    // on lie, to fetch them into cache early; 0 for none. Only a hint: never dereferenced.
    std::ptrdiff_t PrefetchAhead = 0;
};
using SampleRunFunction = void (*)(Color32* out, const AffineRun& run, int count);

struct PixelKernels {
    BlendRowFunction BlendRow;
    LerpRowFunction LerpRow;
    LerpRowsFunction LerpRows;
    MixRowsFunction MixRows;
    MixColumnsFunction MixColumns;
    SampleRunFunction SampleRun;
};

// The fastest set this processor runs, chosen once.
const PixelKernels& Fastest();
// The plain C++ definitions, for comparison in tests.
const PixelKernels& Portable();

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Defined in DrawKernelsAvx2.cpp, compiled for AVX2 and only called where it is present.
void BlendRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master);
void LerpRowAvx2(Color32* dst, const Color32* src, int count, std::uint32_t master);
void LerpRowsAvx2(Color32* out, const Color32* base, const Color32* over, int count, std::uint32_t master);
void MixRowsAvx2(Color32* out, const Color32* row0, const Color32* row1, int count, std::uint32_t weight);
// These two do whole groups of 8 pixels and return how many they did; the caller
// finishes the rest. SampleRunAvx2 needs a source below 16384 pixels each way.
int MixColumnsAvx2(Color32* out, const Color32* row, const std::int32_t* index, const std::uint64_t* patterns,
                   int count);
int SampleRunAvx2(Color32* out, const AffineRun& run, int count);
#endif

}  // namespace lumivane::kernels
