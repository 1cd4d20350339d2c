#pragma once

// The scenes of the renderscene command: each queues a fixed frame through
// the real graphics manager on a fresh machine, with no clock and no
// randomness, so the same build always gives the same bytes.

#include <span>
#include <string_view>

#include "host/video.h"

class cNGCGraphicsMan;

namespace renderscene {

struct Scene {
    const char* name;
    const char* summary;
    bool antiAliased;
    void (*draw)();
    // Run on the same machine once the picture is read, to release what the
    // scene kept for its frames.
    void (*finish)() = nullptr;
};

std::span<const Scene> Scenes();
// nullptr when no scene has that name.
const Scene* FindScene(std::string_view name);

// On a machine's main thread: the console start-up the manager needs (OS,
// video, memory), then the manager built and started as the application
// does it.
cNGCGraphicsMan* StartGraphicsManager();

// Waits until the GPU is idle and the last frame is on screen, and reads
// the shown external frame buffer as RGB.
host::video::Picture ReadShownPicture(cNGCGraphicsMan& man);

// Boots a machine, starts the graphics manager, draws the scene for two
// frames and returns the picture of the shown external frame buffer
// (640 × 448 RGB).
host::video::Picture RenderScene(const Scene& scene);

}  // namespace renderscene
