#pragma once

// Prints a map image (and its event-name file, when given) as the source
// text the compiler reads; compiling the text gives the same bytes back.

#include <cstdint>
#include <string>
#include <vector>

namespace musicmap {

// False with a reason for an image the engine would refuse.
bool DumpMap(const std::vector<uint8_t>& map, const std::vector<uint8_t>& names, std::string* text,
             std::string* error);

}  // namespace musicmap
