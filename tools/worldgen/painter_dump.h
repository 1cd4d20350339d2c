#pragma once

// The dump of a painter image: every layer's quadtree, cell by cell in world
// units, and its regions with their parameters by name.

#include <cstdint>
#include <cstdio>

namespace worldgen {

void PrintPainterImage(std::FILE* out, const uint8_t* data, uint32_t size, uint32_t hull);

}  // namespace worldgen
