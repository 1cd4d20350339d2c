#include "render_scenes.h"

#include <array>

#include "core/memory/MemorySystem.h"
#include "core/sync/ngc_sync_man.h"
#include "gamedata/backend/CommonBE.h"
#include "host/machine.h"
#include "queued_quads.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "scene_command.h"

namespace renderscene {

namespace {

void DrawSafeZone() {
    TheGraphicsMan->SetScreenClearColour(tRGB{0.12f, 0.12f, 0.2f});
    cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 1;
}

// Layers and alpha order: the quads are queued in the wrong order on
// purpose, so only the queue's sort gives the picture its stacking.
void DrawLayeredQuads() {
    TheGraphicsMan->SetScreenClearColour(tRGB{0.05f, 0.05f, 0.05f});
    UseScreenProjection();
    QuadStyle hud;
    hud.layer = 13;
    hud.asort = 1;
    QueueColourQuad(hud, 400.0f, 40.0f, 200.0f, 120.0f, 40, 90, 255, 160);

    QuadStyle sorted;
    sorted.asort = 3;
    const uint8_t shades[3][3] = {{255, 220, 40}, {40, 220, 255}, {255, 60, 200}};
    for (int i = 0; i < 3; ++i) {
        // Larger keys draw first: the first-queued, smallest-key quad ends on top.
        sorted.alphaSortKey = static_cast<uint32_t>(100 + 200 * i);
        QueueColourQuad(sorted, 120.0f + 60.0f * i, 120.0f + 50.0f * i, 220.0f, 160.0f,
                        shades[i][0], shades[i][1], shades[i][2], 170);
    }
    QuadStyle opaque;
    QueueColourQuad(opaque, 60.0f, 60.0f, 520.0f, 328.0f, 200, 40, 40, 255);
}

constexpr std::array<Scene, 3> kScenes{{
    {"safe-zone", "the TV safe-zone box over a cleared screen", false, &DrawSafeZone},
    {"safe-zone-aa", "the safe-zone box in the anti-aliased mode (two half passes)", true,
     &DrawSafeZone},
    {"layered-quads", "opaque, fixed-alpha and key-sorted quads queued out of order", false,
     &DrawLayeredQuads},
}};

}  // namespace

std::span<const Scene> Scenes() {
    return kScenes;
}

const Scene* FindScene(std::string_view name) {
    return scenecommand::FindScene(Scenes(), name);
}

cNGCGraphicsMan* StartGraphicsManager() {
    OSInit();
    VIInit();
    vkInitMemorySystem();
    cNGCGraphicsMan* man = cNGCGraphicsMan::construct();
    GrMan = man;
    man->Init();
    return man;
}

host::video::Picture RenderScene(const Scene& scene) {
    host::video::Picture picture;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&scene, &picture] {
        cNGCGraphicsMan* man = StartGraphicsManager();
        if (scene.antiAliased) {
            man->EnableAA(true);
        }
        // Two frames, so both external frame buffers hold the scene whichever
        // one is on screen.
        for (int frame = 0; frame < 2; ++frame) {
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            scene.draw();
            man->DrawFrame();
        }
        // Retraces, not FlushRenderer's busy yield: on the virtual clock
        // time moves fastest when the main thread sleeps.
        while (!man->IsRenderIdle()) {
            VIWaitForRetrace();
        }
        VIWaitForRetrace();
        VIWaitForRetrace();
        const int width = static_cast<int>(man->GetScreenWidth());
        const int height = static_cast<int>(man->GetScreenHeight());
        picture = host::video::ConvertFrameBuffer(static_cast<const uint8_t*>(cNGCSyncMan::dispXFB),
                                                  width, height, width, 10);
        cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 0;
        return 0;
    });
    return picture;
}

}  // namespace renderscene
