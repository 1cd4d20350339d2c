#pragma once

// Map sources shared by the engine's tests (the compiler's grammar).

#include <string>

namespace musictest {

// Two stream tracks: track 0 with regions 1-3 (locators 0, 100, 300, 1,000 ms
// each) and nodes a -> b -> a; track 1 with region 4 and node c. Event 1
// starts track 0 at a, event 2 is internal, one variable "speed" = 3.
inline std::string BasicMap(int project = 0, int build = 7) {
    return "project " + std::to_string(project) + "\nbuild " + std::to_string(build) + R"(
track 0 file "music/a.mus" lead 200 head 4096
region 0 1000
region 100 1000
region 300 1000
track 1 file "music/b.mus" lead 100 head 2048
region 0 500
node a region 1 track 0
branch 0 127 b
node b region 2 track 0 timing a
branch 0 127 a
node c region 4 track 1
event 1 Start
  goto a
event 2 Hidden internal
  nop
variable speed 3
)";
}

}  // namespace musictest
