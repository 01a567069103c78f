#pragma once

#include <string_view>

namespace lumivane {

// The diagnostic hook. Silent unless LUMIVANE_TRACE=1, then each text goes to standard
// error on a line of its own; LUMIVANE_TRACE=time puts the milliseconds since the process
// started before each line. Tests may install a sink to see the texts.
void Trace(std::string_view text);

using TraceSink = void (*)(std::string_view text);
void SetTraceSink(TraceSink sink);  // nullptr restores the default

}  // namespace lumivane
