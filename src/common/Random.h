#pragma once

#include <cstdint>

namespace lumivane {

// The one random generator of the process. Random(n) is uniform on 0 .. n-1 (0 when n <= 0).
// It is seeded from the clock at start and reseeded by the transition engine; tests
// reseed it with a fixed value. Safe to call from the worker threads.
int Random(int n);
// Uniform on [0, 1).
double RandomReal();
void RandomSeed(std::uint32_t seed);
void Randomize();  // seed from MsClock and the steady clock's nanoseconds

}  // namespace lumivane
