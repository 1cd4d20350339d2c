#include "scene_list.h"

#include <array>

#include "scene_canvas.h"
#include "scene_command.h"

namespace gxscene {

namespace {

constexpr std::array<Scene, 7> kScenes{{
    {"lit-sphere", "two spheres lit by two coloured lights, register and vertex materials",
     &DrawLitSphere},
    {"textured-quads", "one quad per texture format, filtered, wrapped and clamped",
     &DrawTexturedQuads},
    {"blended-quads", "alpha ramps over a checkerboard in each blend mode, alpha compare",
     &DrawBlendedQuads},
    {"fog-ramp", "a mipmapped floor and pillars fading into perspective fog", &DrawFogRamp},
    {"font-text", "text from a 4-bit colour-indexed font with RGB5A3 palettes", &DrawFontText},
    {"near-floor", "a checkered floor and walls starting behind the camera, cut at the near plane",
     &DrawNearFloor},
    {"aa-edges", "thin wedges drawn aliased (left) and in the anti-aliased format (right)",
     &DrawAaEdges},
}};

}  // namespace

std::span<const Scene> Scenes() {
    return kScenes;
}

const Scene* FindScene(std::string_view name) {
    return scenecommand::FindScene(Scenes(), name);
}

host::video::Picture RenderScene(const Scene& scene) {
    SceneCanvas canvas;
    scene.draw(canvas);
    return canvas.ReadPicture();
}

}  // namespace gxscene
