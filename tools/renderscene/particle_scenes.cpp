/*
 * Sets up three pictures from live engine objects: a spark fountain, the trail of a moving emitter
 * and a line of text with a picture in it. Each draw function chooses a camera or the screen
 * projection, turns shape recipes into registered textures, fills an emitter or text object and
 * draws it into the current frame. A draw function may run more than once, so each one builds its
 * objects afresh. The trail and the text objects stay in function-local statics after the draw
 * returns, until the matching finish function drops them.
 */
#include "particle_scenes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/hash/Random.h"
#include "font_writer.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/cDynamicColourEmitter.h"
#include "render/cFont.h"
#include "render/cPictoText.h"
#include "render/cPictoTextMan.h"
#include "render/cStaticEmitter.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_recipe.h"

namespace renderscene {

namespace {

// Effect slots the scenes bind their particle picture to.
constexpr int kSparkSlot = 12;

// A soft white disc fading to clear at its rim.
constexpr const char* kSparkRecipe =
    "shape spark 32 32 8888\n"
    "fill FFFFFF00\n"
    "radial 16 16 15 FFFFFFFF FFFFFF00\n"
    "end\n";

// The 565 format has no alpha, which suits a floor that is drawn with the alpha test off.
constexpr const char* kFloorRecipe =
    "shape floor 64 64 565\n"
    "checker 8 3C465A 1E2332\n"
    "end\n";

// Registers the first picture of a shape recipe; -1 (and a line on stderr)
// when the recipe cannot be built.
int AddRecipeTexture(const std::string& recipe, const std::filesystem::path& folder,
                     const char* name) {
    // The recipe becomes a shape file in memory and only its entry 0 is registered. Callers do not
    // test for -1: QueueFloor hands it on to SetTexture, where it means no texture.
    std::vector<uint8_t> file;
    std::string error;
    if (!shapetool::BuildShapeFile(recipe, folder, &file, &error)) {
        std::fprintf(stderr, "renderscene: picture %s: %s; it is left out\n", name, error.c_str());
        return -1;
    }
    const KilnShape::ShapeFile shapes(file.data(), static_cast<int>(file.size()));
    if (shapes.GetEntryCount() <= 0) {
        return -1;
    }
    int offset = 0;
    int length = 0;
    const char* entry = nullptr;
    shapes.GetEntry(0, offset, length, entry);
    // The offset counts from the front of the file, so the image starts at file.data() + offset.
    const KilnShape::Shape shape = KilnShape::Shape::InImage(file.data() + offset, length);
    return TheGraphicsMan->AddTexture(&shape, name, GM_TEXLOCK_NONE, true, -1);
}

// Collects the file in pieces of up to 4096 bytes until fread returns 0. A file that cannot be
// opened gives an empty string, the same as an empty file, so the caller cannot tell the two
// apart.
std::string ReadText(const std::filesystem::path& path) {
    std::string text;
    if (FILE* f = std::fopen(path.string().c_str(), "rb"); f != nullptr) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

// The translation sits in row 3, so a point's y drops by the height and its z grows by the
// distance. With 90 and 150, the floor's edges at z -100 and 1200 land at 50 and 1350, inside the
// stage's 10 to 3000 clip range.
t4Matrix ViewFromCamera(float height, float distance) {
    t4Matrix view;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            view.m[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
    view.m[3][1] = -height;
    view.m[3][2] = distance;
    return view;
}

// The stage both particle scenes stand on: a perspective camera 90 units
// up, and a checker floor from just in front of it to 1,200 units away.
void StageCamera() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.02f, 0.02f, 0.05f});
    man.SetViewportPerspective(0.9f, 10.0f, 3000.0f, 640.0f / 448.0f);
    man.SetView(ViewFromCamera(90.0f, 150.0f));
}

void QueueFloor(int texture) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(GM_LAYER_WORLD));
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 1, ATEST, 0u);
    // The texture has to repeat here, because the coordinates below run far outside 0 to 1.
    DS_SET(state, 0, CLAMP, 0u);
    man.SetTexture(texture, 0);
    // The corners zigzag (near left, near right, far left, far right), the order a strip needs to
    // make two triangles that fill the rectangle.
    const float xs[4] = {-400.0f, 400.0f, -400.0f, 400.0f};
    const float zs[4] = {-100.0f, -100.0f, 1200.0f, 1200.0f};
    tVkVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].pos = t4Vector(xs[i], 0.0f, zs[i], 1.0f);
        // One texture repeat covers 100 units: x from -400 to 400 gives -4 to 4, and z from -100
        // to 1200 gives -1 to 12.
        v[i].uv[0] = xs[i] / 100.0f;
        v[i].uv[1] = zs[i] / 100.0f;
        v[i].uv[2] = v[i].uv[3] = 0.0f;
        for (uint32_t& c : v[i].colour) {
            c = 128;
        }
    }
    man.RenderTriStrip(4, v, false, false);
    man.PopDrawState();
}

// A neutral starting record: no motion, no spread and clear colours, with 1 for the time scale and
// the two counts. A scene then sets only the fields in which it differs.
tParticleData QuietRecord() {
    const t3Vector zero(0.0f, 0.0f, 0.0f);
    const tARGB clear(0.0f, 0.0f, 0.0f, 0.0f);
    tParticleData d{};
    d.origin = d.extentA = d.extentB = d.velocity = zero;
    d.velocityVariation1 = d.velocityVariation2 = d.velocityVariation3 = zero;
    d.terminalVelocity = zero;
    d.startColour = d.endColour = d.colourVariation1 = d.colourVariation2 = clear;
    d.timeScale = 1.0f;
    d.textureFrames = 1;
    d.particlesPerFrame = 1;
    return d;
}

struct ParticleScene {
    std::unique_ptr<cDynamicColourEmitter> trail;
};

// Holds the trail emitter beyond the draw call that made it, until FinishParticlesTrail resets it.
ParticleScene& Kept() {
    static ParticleScene scene;
    return scene;
}

struct PictoScene {
    cNGCGraphicsMan* owner = nullptr;
    std::unique_ptr<cFont> font;
    std::unique_ptr<cPictoTextMan> pictos;
    std::unique_ptr<cPictoText> line;

    // The line goes first, since it was created by the picto manager and given a raw pointer to
    // the font; the font goes last. Releasing an empty scene does nothing, so repeated calls are
    // harmless.
    void Release() {
        line.reset();
        pictos.reset();
        // A font of a machine that has ended keeps no texture: that
        // registry is gone.
        if (font && owner != TheGraphicsMan) {
            font->m_TextureId = -1;
        }
        font.reset();
        owner = nullptr;
    }
    // Covers a process that exits without the finish call; by then the manager may differ from the
    // owner, which Release checks.
    ~PictoScene() { Release(); }
};

PictoScene& KeptPicto() {
    static PictoScene scene;
    return scene;
}

}  // namespace

// A fountain of sparks from one point, prewarmed to its full cycle, each
// spark drawn with two fading blur samples behind it; additive over the
// floor.
void DrawParticlesStatic() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    StageCamera();
    QueueFloor(AddRecipeTexture(kFloorRecipe, ".", "floor"));
    man.setEffectTexMap(kSparkSlot, AddRecipeTexture(kSparkRecipe, ".", "spark"));

    tParticleData d = QuietRecord();
    d.duration = -1.0f;
    d.life = 1.6f;
    d.lifeVariation = 0.8f;
    d.startSize = 7.0f;
    d.endSize = 3.0f;
    d.sizeVariation = 2.0f;
    d.blurSamples = 2;
    d.blurStep = 0.035f;
    d.origin = t3Vector(0.0f, 2.0f, 120.0f);
    // The extents run along x and z, so the source is a flat patch just above the floor.
    d.extentA = t3Vector(12.0f, 0.0f, 0.0f);
    d.extentB = t3Vector(0.0f, 0.0f, 12.0f);
    d.velocity = t3Vector(0.0f, 330.0f, 0.0f);
    d.velocityVariation1 = t3Vector(260.0f, 0.0f, 0.0f);
    d.velocityVariation2 = t3Vector(0.0f, 90.0f, 0.0f);
    d.velocityVariation3 = t3Vector(0.0f, 0.0f, 200.0f);
    d.terminalVelocity = t3Vector(0.0f, -210.0f, 0.0f);
    d.startColour = tARGB(1.0f, 1.0f, 0.85f, 0.35f);
    d.endColour = tARGB(0.0f, 1.0f, 0.25f, 0.05f);
    d.colourVariation1 = tARGB(0.0f, 0.0f, 0.3f, 0.2f);
    // This is the effect slot bound above, not the texture's registry id, which the trail scene
    // uses instead.
    d.texture = kSparkSlot;

    cStaticEmitter fountain;
    // setupEmitter below fills only the inner emitter, so these fields of the outer object are
    // copied by hand.
    fountain.duration = d.duration;
    fountain.texture = d.texture;
    fountain.blendMode = 0;
    fountain.textureFrames = 1;
    // The lifetime passed is the longest one: 1.6 + 0.5 * 0.8 = 2.0 seconds.
    fountain.emitter.init(160, d.blurSamples, d.life + 0.5f * d.lifeVariation, d.blurStep,
                          t4Vector(d.terminalVelocity, 0.0f), d.timeScale);
    // Fixed seeds of 1.013, 1.113, 1.213 and so on give the same fountain on every run.
    for (int k = 0; k < tParticleEmitter::kSeeds; ++k) {
        fountain.emitter.seed(k) = 1.0f + 0.1f * static_cast<float>(k) + 0.013f;
    }
    fountain.emitter.setupEmitter(t4Matrix(t4mat::Identity), &d, fountain.bounds, 1.25f, true);
    fountain.update(1.0f / 60.0f);
    fountain.render();
}

// A source swinging across the stage for 120 updates leaves a ring of
// frame slots behind it; their particles rise, spread and redden as they
// age. The seeds come from the engine's generator, started at a fixed seed.
void DrawParticlesTrail() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    StageCamera();
    QueueFloor(AddRecipeTexture(kFloorRecipe, ".", "floor"));
    const int spark = AddRecipeTexture(kSparkRecipe, ".", "spark");

    tParticleData d = QuietRecord();
    d.duration = -1.0f;
    d.life = 1.2f;
    d.lifeVariation = 0.6f;  // a window of 1.5 s: 90 slots
    d.particlesPerFrame = 3;
    d.startSize = 6.0f;
    d.endSize = 14.0f;
    d.sizeVariation = 3.0f;
    d.sizePulseRate = 3.0f;
    d.sizePulseAmount = 2.0f;
    // These extents run along x and y, so the source stands upright, unlike the fountain's flat
    // patch.
    d.extentA = t3Vector(8.0f, 0.0f, 0.0f);
    d.extentB = t3Vector(0.0f, 8.0f, 0.0f);
    d.velocity = t3Vector(0.0f, 40.0f, 0.0f);
    d.velocityVariation1 = t3Vector(60.0f, 0.0f, 0.0f);
    d.velocityVariation2 = t3Vector(0.0f, 40.0f, 0.0f);
    d.velocityVariation3 = t3Vector(0.0f, 0.0f, 60.0f);
    d.terminalVelocity = t3Vector(0.0f, 25.0f, 0.0f);
    d.startColour = tARGB(0.45f, 0.5f, 0.9f, 1.0f);
    d.endColour = tARGB(0.0f, 1.0f, 0.35f, 0.2f);
    d.colourVariation1 = tARGB(0.0f, 0.4f, 0.2f, 0.0f);
    // The registry id goes straight into the record; no effect slot is bound for this scene.
    d.texture = spark;
    d.blendMode = 0;

    ParticleScene& kept = Kept();
    // A second draw replaces the emitter of the first, so the trail starts from nothing each time.
    kept.trail = std::make_unique<cDynamicColourEmitter>();
    cDynamicColourEmitter& trail = *kept.trail;
    // Seeding comes before the setup and the updates, and is repeated on every draw, so both
    // frames of a scene show the same particles.
    VKsrand(2026);
    trail.setupEmitter(&d, -1.0f);
    trail.useAlphaThreshold = 1;
    const t4Vector white(1.0f, 1.0f, 1.0f, 1.0f);
    // The 120 updates outnumber the 90 slots, so the ring has wrapped and the slots of the first
    // 30 updates have been taken over.
    for (int update = 0; update < 120; ++update) {
        // Left to right over two seconds, bobbing twice on the way.
        const float t = static_cast<float>(update) / 119.0f;
        // Dividing by 119 lets the last update reach t = 1, so x runs from -380 to 180. The sine
        // covers 4 pi, two full swings, and y stays between 45 and 95.
        const t4Vector at(-380.0f + 560.0f * t, 70.0f + 25.0f * FastSin(12.566371f * t), 60.0f,
                          1.0f);
        const t4Vector push(120.0f, 0.0f, 0.0f, 0.0f);
        trail.update(&at, &push, &white, true, 1.0f / 60.0f);
    }
    trail.render(static_cast<eGMDrawLayer>(man.mAdditiveLayer), false);
}

void FinishParticlesTrail() {
    Kept().trail.reset();
}

// The continue prompt's line with the disc's A+B picture: right- and
// top-aligned on the marks, once upright and once turned by 0.3 radians
// about its aligned point.
void DrawPictoText() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.12f, 0.16f, 0.28f});
    UseScreenProjection();
    PictoScene& kept = KeptPicto();
    // Release must come before the new owner is stored: it compares the old owner with the current
    // manager to decide what to do with a leftover font.
    kept.Release();
    kept.owner = &man;
    fontwriter::FontRequest request;
    request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 20;
    std::vector<uint8_t> image;
    std::string error;
    if (fontwriter::WriteFont(request, image, &error)) {
        kept.font =
            std::make_unique<cFont>("_PictoText.gfn", reinterpret_cast<const char*>(image.data()),
                                    static_cast<int>(image.size()), 0);
    } else {
        std::fprintf(stderr, "renderscene: the picto-text font: %s; its words are left out\n",
                     error.c_str());
    }
    // The same folder supplies the recipe text and goes to the shape builder with it; the built-in
    // recipes name no files and just pass ".".
    const std::filesystem::path folder =
        std::filesystem::path(ENCORE_CONTENT_DIR) / "data/fe/ldscreen/ldscreen.big";
    const int picture = AddRecipeTexture(ReadText(folder / "aplusb.gsh.txt"), folder, "aplusb.gsh");
    kept.pictos = std::make_unique<cPictoTextMan>();
    // The name must match the word between the @ signs in the text below, and it is registered
    // before the line is created.
    kept.pictos->RegisterPicto("continue", picture, -1, -1);
    kept.line.reset(kept.pictos->CreatePictoText(u"Press @continue@ to continue, or @@ home",
                                                 kept.font.get(), t2Vector(1.0f, 1.0f)));

    // The anchor points, as small marks under the text.
    QuadStyle mark;
    mark.layer = 13;
    mark.asort = 1;
    // Each mark is 8 pixels wide and centred on a text anchor: 596 + 4 = 600 and 76 + 4 = 80.
    // Moving an anchor means moving its mark too.
    QueueColourQuad(mark, 596.0f, 76.0f, 8.0f, 8.0f, 255, 80, 80, 255);
    QueueColourQuad(mark, 596.0f, 256.0f, 8.0f, 8.0f, 255, 80, 80, 255);

    // Both DrawText calls sit between this push and the pop, so they share layer 14, one above the
    // marks' 13.
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, 14u);
    DS_SET(state, 1, ASORT, 1u);
    DS_SET(state, 1, ABLEND, 5u);
    DS_SET(state, 1, ATEST, 0u);
    DS_SET(state, 0, CLAMP, 3u);
    const tARGB white(1.0f, 1.0f, 1.0f, 1.0f);
    kept.line->DrawText(t2Vector(600.0f, 80.0f), white, 0.0f, cPictoText::kHorzRight,
                        cPictoText::kVertTop);
    kept.line->DrawText(t2Vector(600.0f, 260.0f), tARGB(1.0f, 1.0f, 0.9f, 0.5f), 0.3f,
                        cPictoText::kHorzRight, cPictoText::kVertTop);
    man.PopDrawState();
}

// Called while the machine still runs, so the owner matches and the font keeps its texture id when
// it is destroyed.
void FinishPictoText() {
    KeptPicto().Release();
}

}  // namespace renderscene
