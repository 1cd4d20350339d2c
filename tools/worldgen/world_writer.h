#pragma once

// Writes a world's four files from its source and packs them into the
// stage's BIG archive. Layout: hull 0 is the resource hull that owns the
// pictures, materials and models; hull 1 is unused; hull 2 is the streamed
// hull (spatial word 1, box +-20,000) whose one run carries every record, in
// dependency order: pictures, materials, models, instances, lights, halos,
// light-group controls, the painter image.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/world_format.h"
#include "world_source.h"

namespace worldgen {

// The stream bytes of a flat picture (type 9): a shape of the renderer's
// shape library (a tiled 565 texture of the picture's colour). Tests may put
// another encoder in its place; null puts the shape library back.
using PictureEncoder = std::function<std::vector<uint8_t>(const SourceImage& image)>;
void SetPictureEncoder(PictureEncoder encoder);

struct BuildOptions {
    bool stored = false;              // chunks kept as they are instead of Zindle-packed
    uint32_t chunkBytes = 16 * 1024;  // record bytes per chunk before packing
};

struct WorldFiles {
    std::vector<uint8_t> gdb;
    std::vector<uint8_t> gsb;
    std::vector<uint8_t> ghm;
    std::vector<uint8_t> gsm;
};

// One record to put in a run.
struct RunRecord {
    tStreamRecordHeader header;
    std::vector<uint8_t> data;
};

// A hull's chunk run: the records cut into chunks of `chunkBytes` record
// bytes (headers and records straddle chunk ends), then the end chunk.
std::vector<uint8_t> WriteChunkRun(const std::vector<RunRecord>& records,
                                   const BuildOptions& options);

bool BuildWorldFiles(const WorldSource& source, const BuildOptions& options, WorldFiles& out,
                     std::string* error);

// The archive with members "data/worlds/NAME.gdb", ".gsb" (stored: hull runs
// are read from their offsets), ".ghm" and ".gsm".
bool BuildWorldArchive(const std::string& worldName, const WorldFiles& files,
                       std::vector<uint8_t>& archive, std::string* error);

// The stage name of a source file name "NAME.world.txt".
std::string WorldNameOf(const std::string& sourceFileName);

}  // namespace worldgen
