#include "display/Arithmetic.h"

namespace lumivane {

std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0)
        return 0;
    std::int64_t numerator = a * b;
    if (c < 0) {
        numerator = -numerator;
        c = -c;
    }
    // Floor division, then decide the remainder against half the divisor.
    std::int64_t quotient = numerator / c;
    std::int64_t remainder = numerator % c;
    if (remainder < 0) {
        remainder += c;
        --quotient;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > c || (twice == c && (quotient & 1) != 0))
        ++quotient;
    return quotient;
}

}  // namespace lumivane
