#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivane {

// The script command a watched movie sends once its root timeline has stopped.
constexpr std::string_view kStopWatcherCommand = "lumivane-stopped";

// The web player tells whether it is paused, not whether a movie's root timeline still
// moves. So a movie for the first script machine (version 5 and later, no ActionScript 3)
// gets an invisible clip placed at the top depth of its first frame, whose enter-frame
// handler watches the root timeline: when the current frame has not changed for three
// frames while the timeline has more than one frame, it sends kStopWatcherCommand once.
// A one-frame movie never "stops" (its time ends it), as a looping movie of one frame
// never ends.
//
// `movie` is an uncompressed file (see UncompressedSwf). Returns the watched movie, or
// nothing when the movie cannot be watched this way (ActionScript 3, older than version 5,
// or tags that do not parse).
std::vector<std::uint8_t> InjectStopWatcher(const std::vector<std::uint8_t>& movie);

// Whether a movie declares ActionScript 3 in its file attributes (uncompressed file).
bool IsActionScript3Movie(const std::vector<std::uint8_t>& movie);

}  // namespace lumivane
