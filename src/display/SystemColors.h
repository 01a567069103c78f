#pragma once

#include <cstdint>

namespace lumivane {

// Package colours are 0x00BBGGRR values or system colour codes: the high byte 0xFF and the
// index of a system colour in the low byte (the desktop is index 1, a window's background
// index 5). This platform has no system colour scheme of the old kind, so the codes map to
// the classic default scheme. Returns a 0x00BBGGRR value; an unknown index gives black,
// and any other high byte is dropped.
std::uint32_t ResolveColor(std::int32_t colour);

}  // namespace lumivane
