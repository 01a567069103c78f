/*
 * Keeps the process's one flag set in a static built on first call.
 */
#include "app/ModeFlags.h"

namespace lumivane {

ModeFlags& Modes()
{
    static ModeFlags flags;
    return flags;
}

}  // namespace lumivane
