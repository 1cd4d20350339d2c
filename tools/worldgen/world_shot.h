#pragma once

// encore-tool world shot: a machine with the game's renderer loads the world
// as the game load does (a fresh spatial hash, the game's update buckets,
// focus 0 at the origin without the bandwidth limit, cWorld::update until
// no focus streams), runs --updates N game updates of the animated objects'
// bucket (update, apply, merge) and draws a frame from a look-at camera:
// every loaded instance, animated ones with their nodes' part matrices.
// --painter-layer N switches the painter's debug view on for slot N (the
// visual-effects test toggles), which outlines that layer's quadtree cells
// in green.

#include <cstdio>
#include <string>

#include "world_archive.h"

namespace worldgen {

struct ShotOptions {
    float eye[3] = {0.0f, -900.0f, 450.0f};
    float at[3] = {0.0f, 0.0f, 100.0f};
    int painterLayer = -1;  // -1: the debug view stays off
    int updates = 0;        // game updates of the animated objects before the frame
};

int Shot(const LoadedWorld& world, const std::string& png, const ShotOptions& options,
         std::FILE* out, std::FILE* err);

}  // namespace worldgen
