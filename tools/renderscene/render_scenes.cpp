/*
 * Holds the table of named scenes and turns one of them into a picture. RenderScene starts a
 * machine, brings up the graphics manager inside it, runs the scene's draw function for two
 * frames, reads back the displayed frame buffer and then lets the scene clean up. Draw functions
 * only queue work and set state; DrawFrame is what submits a frame. A few small scenes are defined
 * here, while the others come from the neighbouring scene sources.
 */
#include "render_scenes.h"

#include <array>

#include "character_scenes.h"
#include "core/memory/MemorySystem.h"
#include "core/sync/ngc_sync_man.h"
#include "element_scenes.h"
#include "flourish_scenes.h"
#include "fx_scenes.h"
#include "gamedata/backend/CommonBE.h"
#include "host/machine.h"
#include "menu_scenes.h"
#include "particle_scenes.h"
#include "queued_quads.h"
#include "render/ngc_graphics_man.h"
#include "roster_scene.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "scene_command.h"
#include "stage_fx_scenes.h"
#include "strike_scenes.h"
#include "world_scenes.h"

namespace renderscene {

namespace {

// Queues no geometry of its own: the box is requested through a global flag. The flag outlives the
// draw call, so RenderScene clears it at the end.
void DrawSafeZone() {
    TheGraphicsMan->SetScreenClearColour(tRGB{0.12f, 0.12f, 0.2f});
    cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 1;
}

// Layers and alpha order: the quads are queued in the wrong order on
// purpose, so only the queue's sort gives the picture its stacking.
void DrawLayeredQuads() {
    TheGraphicsMan->SetScreenClearColour(tRGB{0.05f, 0.05f, 0.05f});
    UseScreenProjection();
    // Queued first but on layer 13, so it ends up over everything on the default layer 3.
    QuadStyle hud;
    hud.layer = 13;
    hud.asort = 1;
    QueueColourQuad(hud, 400.0f, 40.0f, 200.0f, 120.0f, 40, 90, 255, 160);

    QuadStyle sorted;
    sorted.asort = 3;
    const uint8_t shades[3][3] = {{255, 220, 40}, {40, 220, 255}, {255, 60, 200}};
    // The keys come out as 100, 300 and 500, and each quad moves 60 pixels right and 50 down, so
    // neighbours overlap and the order shows in the blended areas.
    for (int i = 0; i < 3; ++i) {
        // Larger keys draw first: the first-queued, smallest-key quad ends on top.
        sorted.alphaSortKey = static_cast<uint32_t>(100 + 200 * i);
        QueueColourQuad(sorted, 120.0f + 60.0f * i, 120.0f + 50.0f * i, 220.0f, 160.0f,
                        shades[i][0], shades[i][1], shades[i][2], 170);
    }
    // Queued last, yet it belongs underneath: its asort of 0 puts it in the opaque class, while
    // the three quads on the same layer are key-sorted. It spans 60 to 580 across and 60 to 388
    // down, behind all three.
    QuadStyle opaque;
    QueueColourQuad(opaque, 60.0f, 60.0f, 520.0f, 328.0f, 200, 40, 40, 255);
}

// An 8-bit intensity texture of `width` × 4 texels (whole 8 × 4 tiles),
// texel x = value(x); kept by the registry until the machine ends.
int AddRampTexture(int width, uint8_t (*value)(int x)) {
    // One byte a texel. The width must be a multiple of 8: with 12 there would be 48 bytes, but
    // texel (11, 3) would be written at 32 + 24 + 3 = 59.
    const int bytes = width * 4;
    // GX reads texture data from 32-byte aligned addresses, hence the 32. The buffer is not freed
    // here, since the registry takes it over.
    auto* texels = static_cast<uint8_t*>(operator new[](static_cast<size_t>(bytes), 0, 32));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < 4; ++y) {
            // I8 texels are stored tile by tile, 32 bytes for each 8 x 4 tile, row by row inside
            // it. Texel (9, 2) lies in tile 1, row 2, column 1: 32 + 16 + 1 = 49.
            texels[(x / 8) * 32 + y * 8 + x % 8] = value(x);
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), "ramp",
                                      static_cast<unsigned>(width), 4, 0, GM_TEXFMT_I8,
                                      GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true, true, -1);
}

// The same intensity ramp through the plain texture shader and the two
// posterising multipliers, then a flat texel of 26 that the ×16 shader
// clamps to white.
void DrawPosterizeShaders() {
    TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.3f});
    UseScreenProjection();
    // Replaced, not blended, so the pictures show the shaders' colours.
    QuadStyle style;
    // These three override the QuadStyle defaults, under which the quad would be blended and
    // alpha-tested, with its texture free to repeat at the edges.
    style.blend = 1;
    style.alphaTest = 0;
    style.clamp = 3;
    // The ramp climbs in steps of 4 from 0 to 252 at x = 63. A ramp wider than 64 would wrap back
    // to 0 in the 8-bit cast.
    style.textureId = AddRampTexture(64, [](int x) { return static_cast<uint8_t>(x * 4); });
    // The three strips share one texture and one size and differ only in the shader: 2 is the
    // plain one, 26 multiplies by 4 and 27 by 16.
    QueueTexturedQuad(style, 2, 40.0f, 40.0f, 560.0f, 80.0f, 1.0f);
    QueueTexturedQuad(style, 26, 40.0f, 140.0f, 560.0f, 80.0f, 1.0f);
    QueueTexturedQuad(style, 27, 40.0f, 240.0f, 560.0f, 80.0f, 1.0f);
    // This 26 is a texel value, unrelated to shader 26 above. Times 16 it makes 416, well past
    // 255. Eight texels is the narrowest width that fills a whole tile.
    style.textureId = AddRampTexture(8, [](int) { return uint8_t{26}; });
    QueueTexturedQuad(style, 27, 40.0f, 340.0f, 560.0f, 60.0f, 1.0f);
}

// Each row gives the name used for lookup, a description, whether the anti-aliased mode is wanted,
// the draw function and, where something must be released, a finish function. Names should stay
// unique, as they are the lookup key. Several scenes share one finish function, so that function
// has to cope with each of them. The number given to DrawTuningMenuTop or DrawTuningMenuEnd is an
// index into the tuning menus, so reordering those menus means changing these rows too. The
// array's size is deduced, so a new row needs no count changed.
constexpr std::array kScenes = std::to_array<Scene>({
    {"safe-zone", "the TV safe-zone box over a cleared screen", false, &DrawSafeZone},
    {"safe-zone-aa", "the safe-zone box in the anti-aliased mode (two half passes)", true,
     &DrawSafeZone},
    {"layered-quads", "opaque, fixed-alpha and key-sorted quads queued out of order", false,
     &DrawLayeredQuads},
    {"posterize-shaders", "an intensity ramp through the plain, ×4 and ×16 texture shaders", false,
     &DrawPosterizeShaders},
    {"textured-rects",
     "RGB5A3 and C8 (IA8 palette) textures through c2DRender, turned about corners", false,
     &DrawTexturedRects},
    {"blit", "a 64 x 32 texture blitted at scale 2 to (10, 20)-(138, 84) and at scale 1", false,
     &DrawBlit},
    {"font-text", "shadowed, scaled and rotated text in the three generated fonts", false,
     &DrawFontText},
    {"kit-bind", "the demo disc's Kit in her bind pose, cel-shaded with the stage-0 ramp and rim",
     false, &DrawKitBindPose, &FinishKitBindPose},
    {"world-materials",
     "one world instance per material kind (plain, cut-out, blended, additive; unfogged, "
     "incidence, reflective, scrolling), the far row deeper in the layer-3 fog",
     false, &DrawWorldMaterials, &FinishWorldMaterials},
    {"world-modifiers",
     "world squares drawn as moving objects: a UV scroll in mode 6 at 0.5 s and 0.75 s (top; the "
     "materials' own texture matrix replaces it, so the stripe stays put), a texture flip in mode "
     "0 at frames 1 and 2 (bottom)",
     false, &DrawWorldModifiers, &FinishWorldModifiers},
    {"screen-capture", "colour bars grabbed at half size and shown again inside a frame", false,
     &DrawScreenCapture},
    {"kit-dance", "Kit posed by a groovy clip blended with the pop idle from the demo girl bank",
     false, &DrawKitDancePose, &FinishKitBindPose},
    {"kit-glitter-shadow",
     "Kit in her bind pose with glitter over her top; her shadow parts captured into a 128 x 128 "
     "texture shown top left",
     false, &DrawKitGlitterShadow, &FinishKitBindPose},
    {"two-dancers",
     "two on-stage characters posed by the demo girl bank with their floor reflections; their "
     "shadow parts captured into a 128 x 128 texture shown top left",
     false, &DrawTwoDancers, &FinishTwoDancers},
    {"fx-shadow",
     "the two dancers of two-dancers on a grey floor with their shadows: the left one projected "
     "from her model, the right one a blob",
     false, &DrawFxShadow, &FinishTwoDancers},
    {"fx-tint", "colour bars under the demo stage's warm screen tint", false, &DrawFxTint},
    {"fx-flash",
     "colour bars under one warm screen flash at full strength, folded into a neutral tint", false,
     &DrawFxFlash, &FinishFxFlash},
    {"fx-bloom", "a bright stripe over a dark floor, bloomed at intensity 0.5", false, &DrawFxBloom,
     &FinishFxBloom},
    {"fx-bloom-stage4", "the bloom of fx-bloom stopped after its fourth stage", false,
     &DrawFxBloomStage4, &FinishFxBloom},
    {"fx-transition",
     "colour bars grabbed and laid over a new screen: left a transition (0.5 s in, 1.0 s held, "
     "0.5 s out) halfway through its fade-in, right one in its hold",
     false, &DrawFxTransition, &FinishFxTransition},
    {"fx-spot",
     "two spotlight stars settled under their dancers on target: mode 0 left, mode 2 right with "
     "its ring of the disc's avatar pictures",
     false, &DrawFxSpot, &FinishFxSpot},
    {"fx-tokens",
     "one token's particles at age 12, as it stops emitting (left), and one at age 90 (right), "
     "over "
     "a dark floor",
     false, &DrawFxTokens, &FinishFxTokens},
    {"fx-disco", "the disco ball's forty glints around a grey stand-in for the ball", false,
     &DrawFxDisco, &FinishFxDisco},
    {"fx-onfire",
     "Kit on fire 2.5 s after the start, steady: flickering flame strips, the head flame, rising "
     "sparks and the halo",
     false, &DrawFxOnFire, &FinishFlourishScene},
    {"fx-luminaro",
     "Kit at the Luminaro level, steady: the two turning rays, the avatar sparks, the halo with "
     "its black mask and her tint with stars over the screen",
     false, &DrawFxLuminaro, &FinishFlourishScene},
    {"fx-charge", "Kit charging a combo, 1.0 s in: the sprites clinging to her body", false,
     &DrawFxCharge, &FinishFlourishScene},
    {"fx-charge-falling", "a failed combo 1.0 s into the fall: the sprites and their trails", false,
     &DrawFxChargeFalling, &FinishFlourishScene},
    {"fx-halo", "the halo alone: a glow rising three quarters up Kit with a warm mask", false,
     &DrawFxHalo, &FinishFlourishScene},
    {"particles-static",
     "a static emitter's spark fountain, prewarmed, with two fading blur samples per spark, "
     "added over a checker floor",
     false, &DrawParticlesStatic},
    {"particles-trail",
     "a dynamic emitter's trail behind a source swung across the stage for 120 updates, from a "
     "fixed seed",
     false, &DrawParticlesTrail, &FinishParticlesTrail},
    {"picto-text",
     "a pictogram line with the A+B picture, right- and top-aligned on the red marks, upright "
     "and turned by 0.3 radians",
     false, &DrawPictoText, &FinishPictoText},
    {"menu-render-toggles",
     "the render toggles tuning menu scrolled to row 20 through the menu driver's d-pad taps",
     false, &DrawMenuRenderToggles, &FinishMenuScene},
    {"menu-depth-fog", "the depth fog tuning menu with its colour row opened on the red channel",
     false, &DrawMenuDepthFog, &FinishMenuScene},
    {"menu-range-graph",
     "a range-graph row in plot mode: a falling band of eight points, point 1 raised by the stick",
     false, &DrawMenuRangeGraph, &FinishMenuScene},
    {"menu-render-toggles-top", "the render toggles tuning menu from its top", false,
     &DrawTuningMenuTop<0>, &FinishMenuScene},
    {"menu-render-toggles-end",
     "the render toggles tuning menu at its last row, reached by d-pad taps", false,
     &DrawTuningMenuEnd<0>, &FinishMenuScene},
    {"menu-visual-effects-test", "the visual effects test tuning menu from its top", false,
     &DrawTuningMenuTop<1>, &FinishMenuScene},
    {"menu-stage-particles", "the stage particles tuning menu from its top", false,
     &DrawTuningMenuTop<2>, &FinishMenuScene},
    {"menu-token-particles", "the token particles tuning menu from its top", false,
     &DrawTuningMenuTop<3>, &FinishMenuScene},
    {"menu-light-groups", "the light groups tuning menu from its top", false, &DrawTuningMenuTop<4>,
     &FinishMenuScene},
    {"menu-cloth-animation", "the cloth animation tuning menu from its top", false,
     &DrawTuningMenuTop<5>, &FinishMenuScene},
    {"menu-cloth-animation-end",
     "the cloth animation tuning menu at its last row, reached by d-pad taps", false,
     &DrawTuningMenuEnd<5>, &FinishMenuScene},
    {"menu-bloom", "the bloom tuning menu from its top", false, &DrawTuningMenuTop<6>,
     &FinishMenuScene},
    {"menu-character-glitter", "the character glitter tuning menu from its top", false,
     &DrawTuningMenuTop<7>, &FinishMenuScene},
    {"menu-character-irradiance", "the character irradiance tuning menu from its top", false,
     &DrawTuningMenuTop<8>, &FinishMenuScene},
    {"menu-depth-fog-top", "the depth fog tuning menu from its top", false, &DrawTuningMenuTop<9>,
     &FinishMenuScene},
    {"menu-screen-lights", "the screen lights tuning menu from its top", false,
     &DrawTuningMenuTop<10>, &FinishMenuScene},
    {"menu-screen-lights-end",
     "the screen lights tuning menu at its last row, reached by d-pad taps", false,
     &DrawTuningMenuEnd<10>, &FinishMenuScene},
    {"menu-screen-tint", "the screen tint tuning menu from its top", false, &DrawTuningMenuTop<11>,
     &FinishMenuScene},
    {"menu-screen-tint-end", "the screen tint tuning menu at its last row, reached by d-pad taps",
     false, &DrawTuningMenuEnd<11>, &FinishMenuScene},
    {"menu-shadow", "the shadow tuning menu from its top", false, &DrawTuningMenuTop<12>,
     &FinishMenuScene},
    {"menu-disco-ball-fx", "the disco ball effect tuning menu from its top", false,
     &DrawTuningMenuTop<13>, &FinishMenuScene},
    {"menu-spot-fx", "the spotlight star tuning menu from its top", false, &DrawTuningMenuTop<14>,
     &FinishMenuScene},
    {"menu-luminaro-tint-fx", "the Luminaro tint tuning menu from its top", false,
     &DrawTuningMenuTop<15>, &FinishMenuScene},
    {"menu-main",
     "the visual effects main menu from its top: a row for each of the sixteen tuning menus", false,
     &DrawMenuMain, &FinishMenuScene},
    {"menu-main-end", "the visual effects main menu at its last row, reached by d-pad taps", false,
     &DrawMenuMainEnd, &FinishMenuScene},
    {"fx-strike",
     "Kit 0.2 s after a combo strike: her white after-images growing out of her (the wash is "
     "white without an avatar colour)",
     false, &DrawFxStrike, &FinishStrikeScene},
    {"fx-glitter", "Kit with the glitter's four-pointed streaks over the sparkles of her top",
     false, &DrawFxGlitter, &FinishStrikeScene},
    {"roster-lineup",
     "the eleven roster characters in their bind poses, in their outfit colours and proportions",
     false, &DrawRosterLineup, &FinishRosterLineup},
});

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run of the
// process.
std::span<const Scene> Scenes() {
    return kScenes;
}

// Searches the same table that Scenes exposes, so a listing and a lookup by name cannot disagree.
const Scene* FindScene(std::string_view name) {
    return scenecommand::FindScene(Scenes(), name);
}

// Must run inside a machine, once for each. The order matters: the OS and video come up first,
// then the engine's memory system, and only then is the manager constructed.
cNGCGraphicsMan* StartGraphicsManager() {
    OSInit();
    VIInit();
    vkInitMemorySystem();
    cNGCGraphicsMan* man = cNGCGraphicsMan::construct();
    // Set before Init, so that code reached from Init can already find the manager through the
    // global.
    GrMan = man;
    man->Init();
    return man;
}

// Call it after the last DrawFrame and from the machine's main thread, since it sleeps on
// retraces. It waits for the renderer to finish, then for the display to catch up, and only then
// converts the buffer on show.
host::video::Picture ReadShownPicture(cNGCGraphicsMan& man) {
    // Retraces, not FlushRenderer's busy yield: on the virtual clock time
    // moves fastest when the main thread sleeps.
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
    // Idle means the drawing is done, not that its buffer is on screen: the video interface takes
    // up a new frame buffer at a retrace. Reading at once could return the previous frame.
    VIWaitForRetrace();
    VIWaitForRetrace();
    const int width = static_cast<int>(man.GetScreenWidth());
    const int height = static_cast<int>(man.GetScreenHeight());
    // The pointer is read after the waits, because it changes whenever the displayed buffer does.
    return host::video::ConvertFrameBuffer(static_cast<const uint8_t*>(cNGCSyncMan::dispXFB), width,
                                           height, width, 10);
}

host::video::Picture RenderScene(const Scene& scene) {
    // Declared outside the machine and filled by reference from within it, so the result is still
    // there once the machine has ended.
    host::video::Picture picture;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&scene, &picture] {
        // Each scene gets a fresh machine and manager, so textures and render state do not carry
        // over from one scene to the next. Plain globals and statics do, which is why the cleanup
        // below matters.
        cNGCGraphicsMan* man = StartGraphicsManager();
        if (scene.antiAliased) {
            // Switched on before the first frame, so both frames are drawn in the same mode.
            man->EnableAA(true);
        }
        // Two frames, so both external frame buffers hold the scene whichever
        // one is on screen.
        for (int frame = 0; frame < 2; ++frame) {
            // The previous frame must have been taken up before the scene starts queuing the next
            // one.
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            // Runs once for each frame, twice in one machine, so a draw function must be able to
            // repeat itself: it registers its textures again and replaces any objects it kept.
            scene.draw();
            man->DrawFrame();
        }
        // Taken before the finish call, so nothing the scene kept is released while a frame may
        // still be using it.
        picture = ReadShownPicture(*man);
        // Optional, as scenes that keep nothing leave it out. It runs inside the machine, while
        // the graphics manager still exists, so objects holding textures can be released in the
        // normal way.
        if (scene.finish != nullptr) {
            scene.finish();
        }
        // Reset for every scene, whether or not it set the flag; otherwise the box would show up
        // in the next scene rendered by the same process.
        cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 0;
        return 0;
    });
    return picture;
}

}  // namespace renderscene
