#pragma once

// The text recipe of a stage camera file, one setting a line, '#' starts a
// comment:
//   cell_size S          the grid's cell size (125 when left out)
//   back B               how far behind a cell its camera stands (600)
//   up U                 how high above it (300)
//   intro_duration D     seconds of the intro flight (1)
//   intro_camera PX PY PZ TX TY TZ   one intro camera, position then target
// The grid is 5 x 5 centred on cell (2, 2) at height 0; every cell and pair
// of cells gets the camera computed from it (stagecam::ComputeGridCameras).

#include <cstdint>
#include <string>
#include <vector>

#include "dance/stage/stage_camera_file.h"

namespace stagecam {

struct tRecipe {
    float cellSize = 125.0f;
    tGridFraming framing;
    float introDuration = 1.0f;
    std::vector<tCameraLoc> intro;
};

// False with a reason (naming the line) for a line it does not understand.
bool ParseRecipe(const std::string& text, tRecipe& recipe, std::string* error);

// The cameras of a recipe.
void BuildCameras(const tRecipe& recipe, tStageCameras& cameras);

// mkdisc's writer of "NAME.cam.txt": the camera file bytes of the recipe.
bool WriteCamFromSource(const std::vector<uint8_t>& source, const std::string& name,
                        std::vector<uint8_t>& out, std::string* error);

}  // namespace stagecam
