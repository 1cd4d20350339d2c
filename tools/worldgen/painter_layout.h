#pragma once

// The painter image of a world source: one layer per painter directive in
// the slot of its region type, 19 slots, each layer a quadtree cut down to
// where the regions' edges run.

#include <cstdint>
#include <string>
#include <vector>

#include "world_source.h"

namespace worldgen {

// Empty when the source paints nothing; false with a reason when a layer
// needs more tree nodes than 15-bit node indices reach.
bool BuildPainterImage(const WorldSource& source, std::vector<uint8_t>& image, std::string* error);

}  // namespace worldgen
