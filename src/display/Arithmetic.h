#pragma once

#include <cstdint>

namespace lumivane {

// a * b / c rounded to the nearest integer, halves to even, in 64-bit arithmetic (the
// rounding every size and colour step of the display uses). A divisor of 0 gives 0.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);

}  // namespace lumivane
