#pragma once

// The scenes of the hudscene command: each boots a machine with a disc,
// builds the two-player HUD manager over the disc's hud.big and fonts,
// scripts the game services it reads, and draws two frames, so the same
// build and disc always give the same picture.

#include <span>
#include <string>

#include "host/video.h"

class cHUDMan;

namespace hudscene {

struct Scene {
    const char* name;
    const char* summary;
    int tvFormat;  // 0 for 4:3, 1 for 16:9
    void (*draw)(cHUDMan& hud);
};

std::span<const Scene> Scenes();

// Draws `scene` with `discRoot` as the disc; the picture of the shown frame
// (640 × 448 RGB).
host::video::Picture RenderHudScene(const Scene& scene, const std::string& discRoot);

}  // namespace hudscene
