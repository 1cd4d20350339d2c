#pragma once

// A stage archive's four world files as the world tool reads them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "world/world_format.h"

namespace worldgen {

struct LoadedWorld {
    std::string base;  // "data/worlds/NAME"
    std::vector<uint8_t> gdb;
    std::vector<uint8_t> gsb;
    std::vector<uint8_t> ghm;
    std::vector<uint8_t> gsm;
    bool hasStrings = false;
    tStreamHullDatabase database;
};

// False with a line on err when the archive lacks the database or stream
// file, or the database is refused.
bool LoadWorld(const std::string& archive, LoadedWorld& world, std::FILE* err);

}  // namespace worldgen
