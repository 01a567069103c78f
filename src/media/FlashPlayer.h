#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Geometry.h"

namespace lumivane {

// A Flash player in the saver's media panel. The engine has one at a time; a new movie
// replaces the one before. Nothing here blocks: the player answers from what it last heard
// of the movie.
class FlashPlayer {
public:
    virtual ~FlashPlayer() = default;

    // Replaces the movie. The bytes are the item's whole file, compressed or not.
    virtual void LoadMovie(std::vector<std::uint8_t> movie) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // Stops the movie and drops it ("movie := none"): the player shows nothing.
    virtual void Unload() = 0;
    // False once the movie's root timeline has stopped, or the player has failed or ended;
    // true from Play until then.
    virtual bool IsPlaying() const = 0;
    virtual void SetSoundOn(bool on) = 0;
    // The player's place inside the media panel, whose size the panel has.
    virtual void SetBounds(const Rect& bounds) = 0;

    // The movie's script commands (command, arguments), in the user-interface thread.
    std::function<void(const std::string&, const std::string&)> ScriptCommand;
};

// Makes the player of a show; returns none when no player is installed.
using FlashPlayerFactory = std::function<std::unique_ptr<FlashPlayer>()>;

}  // namespace lumivane
