#pragma once

#include <cstdint>
#include <vector>

namespace lumivane {

// The order in which the saver's melodies play: sequential or shuffled, once or repeated.
// It knows only indices into the playlist; which file an index names is the sounds' part.
class MusicPlaylist {
public:
    struct Order {
        bool Loop = true;            // repeat the playlist
        bool ShuffleMelody = false;  // random order
    };

    std::int32_t Count = 0;         // melodies in the playlist
    std::int32_t CurrentMelody = 0; // the melody playing or played last; -1 once used up
    std::vector<std::int32_t> MelodyOrder;  // melodies still to come in shuffle mode
    bool MelodyListExhausted = false;       // a shuffle without Loop has played through

    // The melody after CurrentMelody becomes current: the next one in order (wrapping with
    // Loop), or in shuffle mode the next of the current permutation, a new permutation
    // being drawn when one is used up and Loop is on. Returns it when it is one to play,
    // else -1 (the list has played through).
    std::int32_t Advance(const Order& order);
};

// With PlayOneRandom and more than one melody, the one melody that is played: random(count).
// Otherwise -1: the playlist stays as it is.
std::int32_t ChooseOneRandomMelody(std::int32_t count);

}  // namespace lumivane
