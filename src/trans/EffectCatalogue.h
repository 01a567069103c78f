#pragma once

#include <iterator>
#include <span>

namespace lumivane {

class TransitionContext;
using EffectHandler = void (*)(TransitionContext&, int subNumber);

struct EffectInfo {
    int Number;           // 1..120; also the code of the effect in an effect list string
    const char* Name;     // as the settings dialog shows it
    EffectHandler Handler;
    int SubNumber;        // what the handler is called with
};

constexpr int kEffectCount = 120;

// The catalogue in effect-number order: entry i is effect i + 1.
std::span<const EffectInfo> EffectCatalogue();
// The catalogue row of an effect number, or nullptr outside 1..120.
const EffectInfo* FindEffect(int number);

}  // namespace lumivane
