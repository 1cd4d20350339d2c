#pragma once

// Runs the music engine over a compiled map on a manual clock, with playback
// tracks that play each request for its region's length, and prints each
// queued node, song-progress call, level change and callback with its time.
// Runs on a machine (the engine lock is an OS mutex).

#include <cstdint>
#include <string>
#include <vector>

namespace musicmap {

struct WalkEvent {
    std::string name;  // an event name of the .pfe, or an event number
    uint32_t atMs = 0;
    int handle = -1;  // the projects and instances it is sent to
};

struct WalkOptions {
    uint32_t milliseconds = 10000;
    std::vector<WalkEvent> events;
};

// False with a reason when the engine refuses the map or an event name is
// unknown.
bool WalkMap(const std::vector<uint8_t>& map, const std::vector<uint8_t>& names,
             const WalkOptions& options, std::string* output, std::string* error);

}  // namespace musicmap
