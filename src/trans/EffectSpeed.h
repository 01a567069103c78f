#pragma once

#include <array>
#include <cstdint>

namespace lumivane {

// Transition duration in ms for the speeds 1 ("Smooth") .. 10 ("Fast"); entry i is speed
// i + 1. Speed 6 really is slower than speed 5.
constexpr std::array<std::int32_t, 10> EffectSpeedDurations = {15000, 10000, 6000, 4000, 3000,
                                                               3500,  2000,  1500, 1000, 500};

constexpr int kMinEffectSpeed = 1;
constexpr int kMaxEffectSpeed = 10;
constexpr int kDefaultEffectSpeed = 4;

// The duration of a speed. A speed outside 1..10 (a hand-edited setting, a package item)
// is clamped into that range, so it never indexes outside the table.
std::int32_t EffectSpeedDuration(int speed);

}  // namespace lumivane
