#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The line protocol between the engine and its Flash host, `lumivane-flash`, over the
// host's standard input and output. A line is a verb and fields separated by single tabs;
// a field escapes '%', tabs, line breaks and other control bytes as %XX, so any script
// command and argument passes whole.
//
// Engine to host:
//   load <length>   then exactly <length> bytes: the movie (replaces the one playing)
//   play | stop | unload | mute <0|1> | size <width> <height> | is-playing | quit
// Host to engine:
//   ready                 the player page is up and takes movies
//   loaded <w> <h>        the movie's header was read by the player
//   frame                 the movie's first frame is on screen
//   command <cmd> <args>  a script command of the movie
//   stopped               the movie's root timeline stopped
//   playing <0|1>         the answer to is-playing
//   error <text>          the movie could not be played; the host stays up
// The engine ends the host by closing its standard input (or "quit").

// Lines longer than this are refused by both sides.
constexpr std::size_t kMaxHostLine = 64 * 1024;

std::string EscapeHostField(std::string_view field);
std::string UnescapeHostField(std::string_view field);

// A line (without its line break) from fields, each escaped.
std::string HostLine(const std::vector<std::string>& fields);
// The fields of a line, each unescaped.
std::vector<std::string> HostFields(std::string_view line);

}  // namespace lumivane
