#pragma once

namespace lumivane::effect {

// The whole of lumivane-effect: parses the arguments, composes both pictures as a saver
// does, runs the effect on a virtual clock and writes what was asked. Returns the exit
// status: 0 done, 1 a file could not be read or written, 2 wrong arguments. Needs a Qt
// application object (for the picture readers).
int RunEffectCommand(int argc, char** argv);

}  // namespace lumivane::effect
