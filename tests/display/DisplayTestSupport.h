#pragma once

#include <ostream>

#include "common/Geometry.h"

namespace lumivane {

// Readable rectangles in failure messages (found by argument-dependent lookup).
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

}  // namespace lumivane
