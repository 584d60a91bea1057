// How a movie plays its range, and how a cell asks its movie to play: one
// enum for both, so that the engine can hand a cell's mode to its player.
#pragma once

#include <cstdint>

enum PlayMode : std::int32_t {
    PlayModeOnce = 0,      // stop at the range end
    PlayModeLoop = 1,      // wrap by the range length
    PlayModePingPong = 2,  // reverse the direction
};
