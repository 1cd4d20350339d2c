#pragma once

// The scenes of the gxscene command. Each draws a fixed picture through the
// graphics pipe from data it builds itself, with no clock and no randomness,
// so the same build always gives the same bytes.

#include <span>
#include <string_view>

#include "host/video.h"

namespace gxscene {

class SceneCanvas;

struct Scene {
    const char* name;
    const char* summary;
    void (*draw)(SceneCanvas& canvas);
};

std::span<const Scene> Scenes();
// nullptr when no scene has that name.
const Scene* FindScene(std::string_view name);

// Draws the scene on a fresh graphics pipe and reads the picture back from
// the embedded frame buffer (kSceneWidth × kSceneHeight RGB).
host::video::Picture RenderScene(const Scene& scene);

// The scenes' drawing functions, one file each.
void DrawLitSphere(SceneCanvas& canvas);
void DrawTexturedQuads(SceneCanvas& canvas);
void DrawBlendedQuads(SceneCanvas& canvas);
void DrawFogRamp(SceneCanvas& canvas);
void DrawFontText(SceneCanvas& canvas);
void DrawNearFloor(SceneCanvas& canvas);
void DrawAaEdges(SceneCanvas& canvas);

}  // namespace gxscene
