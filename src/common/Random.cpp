/*
 * Draws pseudo-random numbers from one shared generator, with a mutex around each draw and each
 * reseeding.
 */
#include "common/Random.h"

#include <chrono>
#include <mutex>
#include <random>

#include "common/Clock.h"

namespace lumivane {

namespace {
std::mutex g_mutex;
std::mt19937 g_generator{12345u};
}  // namespace

int Random(int n)
{
    if (n <= 0)
        return 0;
    // The bounds below are inclusive, hence n - 1.
    std::lock_guard lock(g_mutex);
    return std::uniform_int_distribution<int>(0, n - 1)(g_generator);
}

double RandomReal()
{
    std::lock_guard lock(g_mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(g_generator);
}

void RandomSeed(std::uint32_t seed)
{
    std::lock_guard lock(g_mutex);
    g_generator.seed(seed);
}

void Randomize()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // RandomSeed takes the mutex, which is not recursive, so it must not be held here. The shift
    // folds the upper half of the count into the seed.
    RandomSeed(MsClock() ^ static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32));
}

}  // namespace lumivane
