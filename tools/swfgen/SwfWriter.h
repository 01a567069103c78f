#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "swf/SwfHeader.h"

namespace lumivane {

// What the last frame of a generated movie does.
enum class SwfEnding {
    Loop,  // nothing: the movie starts over
    Stop,  // a stop action: the root timeline rests on the last frame
    Quit,  // sends the script command "quit" (getURL "FSCommand:quit")
};

// A movie of one filled rectangle over a background, for tests and the demo.
struct SwfMovieSpec {
    std::int32_t Width = 320;   // stage, pixels
    std::int32_t Height = 240;
    std::uint32_t Background = 0x000000;  // 0xRRGGBB
    std::uint32_t Fill = 0xFF0000;        // the rectangle's colour, 0xRRGGBB
    // The rectangle, in pixels; zero width means the whole stage.
    std::int32_t RectX = 0, RectY = 0, RectWidth = 0, RectHeight = 0;
    std::int32_t StepX = 0;  // pixels the rectangle moves right each frame
    std::uint16_t FrameRate = 12;
    std::uint16_t FrameCount = 12;
    SwfEnding Ending = SwfEnding::Loop;
    // A script command sent from every frame (a flood), when not empty.
    std::string CommandEveryFrame;
    // A sine tone of this many hertz, played in a loop from the first frame; 0 for none.
    std::uint32_t ToneHz = 0;
    // Addresses the first frame asks the player to open (getURL): address and target
    // ("" the movie's own window, "_blank" a new one, "_level1" a movie loaded into level 1).
    std::vector<std::pair<std::string, std::string>> OpenOnFirstFrame;
    SwfCompression Compression = SwfCompression::None;
    std::uint8_t Version = 6;
};

std::vector<std::uint8_t> WriteSwfMovie(const SwfMovieSpec& plan);

// The movie compressed as "CWS" or "ZWS" (from an uncompressed one).
std::vector<std::uint8_t> CompressSwf(const std::vector<std::uint8_t>& uncompressed, SwfCompression compression);

}  // namespace lumivane
