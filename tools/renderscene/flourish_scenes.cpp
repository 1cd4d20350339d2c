#include "flourish_scenes.h"

#include <memory>
#include <string>
#include <vector>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "core/app/app_man.h"
#include "core/hash/Random.h"
#include "core/memory/MemorySystem.h"
#include "effect_textures.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_queue.h"
#include "effects/effect_tweakables.h"
#include "effects/fx_random.h"
#include "figure.h"
#include "figure_archives.h"
#include "gamedata/backend/CommonBE.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_recipe.h"

namespace renderscene {

namespace {

constexpr int kFlourishRampSlot = 17;  // the ramp of stage 0
constexpr float kSceneStep = 1.0f / 60.0f;

// The avatar picture the Luminaro sparks carry in these scenes.
constexpr const char* kAvatarRecipe =
    "shape avtr 16 16 8888\n"
    "fill FFFFFF00\n"
    "radial 8 8 7 FFFFE0FF FF80C000\n"
    "end\n";

// An application whose frame counter the scenes step, for the tint's stars.
class cSceneClock final : public cAppMan {
public:
    cSceneClock() : mSaved(cAppMan::TheAppMan) { cAppMan::TheAppMan = this; }
    ~cSceneClock() override { cAppMan::TheAppMan = mSaved; }
    void step() { ++mFrameCount; }
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return true; }
    void timerCallback() override {}

private:
    cAppMan* mSaved;
};

struct tFlourishKit {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    cAnimModel model;
    int32_t textures[4] = {-1, -1, -1, -1};
    cRiderAnimModel riderModel;
    cBaseBrain brain{kBrainLocalDancer, true};
    cRider rider;
    cHaloFX halo;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cExplosionFX burst;
    cOnFireFX fire;
    cLuminaroFX top;
    cVisualEffectsMan* effects = nullptr;
    std::unique_ptr<cSceneClock> clock;
    bool ready = false;
};

tFlourishKit* gFlourish = nullptr;

int AddShape(const KilnShape::ShapeFile& shapes, const std::vector<uint8_t>& file, int entry,
             const char* name) {
    int offset = 0;
    int length = 0;
    const char* entryName = nullptr;
    shapes.GetEntry(entry, offset, length, entryName);
    const KilnShape::Shape shape = KilnShape::Shape::InImage(file.data() + offset, length);
    return TheGraphicsMan->AddTexture(&shape, name, GM_TEXLOCK_NONE, true, -1);
}

int AddAvatarPicture() {
    std::vector<uint8_t> file;
    std::string error;
    if (!shapetool::BuildShapeFile(kAvatarRecipe, ".", &file, &error)) {
        return -1;
    }
    const KilnShape::ShapeFile shapes(file.data(), static_cast<int>(file.size()));
    return shapes.GetEntryCount() > 0 ? AddShape(shapes, file, 0, "avtr") : -1;
}

// One colour of 8 × 4 texels, or the cel ramp.
int AddFlatTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, bool ramp) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    auto* texels =
        static_cast<uint8_t*>(operator new[](static_cast<size_t>(kWidth * kHeight * 4), 0, 32));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int tile = x / 4;
            const int at = tile * 64 + ((y % 4) * 4 + x % 4) * 2;
            const float shade =
                ramp ? (0.3f + 0.1f * static_cast<float>(x)) * (1.0f - 0.2f * static_cast<float>(y))
                     : 1.0f;
            texels[at] = 255;
            texels[at + 1] = static_cast<uint8_t>(static_cast<float>(r) * shade);
            texels[at + 32] = static_cast<uint8_t>(static_cast<float>(g) * shade);
            texels[at + 33] = static_cast<uint8_t>(static_cast<float>(b) * shade);
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), name, kWidth, kHeight,
                                      0, GM_TEXFMT_RGBA8, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                      true, true, -1);
}

// Kit's model as the disc carries it, in her bind pose, standing at the
// origin on the floor (z up) and facing -y.
bool BuildPosedKit(tFlourishKit& kit) {
    mdfgen::Figure figure;
    if (!mdfgen::ReadFigure(std::string(ENCORE_CONTENT_DIR) + "/char/kit/figure.txt", figure,
                            nullptr) ||
        !mdfgen::LoadFigureParts(figure, kit.parts)) {
        return false;
    }
    kit.textures[0] = AddFlatTexture("body", 230, 90, 150, false);
    kit.textures[1] = AddFlatTexture("head", 240, 200, 170, false);
    kit.textures[2] = AddFlatTexture("legs", 60, 80, 200, false);
    kit.textures[3] = AddFlatTexture("shoe", 250, 250, 250, false);
    const int32_t keys[4] = {static_cast<int32_t>(mdfgen::TagCode("body")),
                             static_cast<int32_t>(mdfgen::TagCode("head")),
                             static_cast<int32_t>(mdfgen::TagCode("legs")),
                             static_cast<int32_t>(mdfgen::TagCode("shoe"))};
    kit.model.init(static_cast<int>(kit.parts.size()) + 1);
    for (auto& part : kit.parts) {
        kit.model.addModelPart(0, &part->header, 0.0f, 0);
    }
    if (!kit.model.compile(keys, kit.textures, true)) {
        return false;
    }
    for (int p = 0; p < kit.model.partCount(); ++p) {
        const cAnimModel::tModelPart& entry = kit.model.part(p);
        for (int j = 0; j < entry.boneCount; ++j) {
            const tMdfBone& bone = entry.bones[j];
            const auto b = static_cast<size_t>(entry.firstBone + j);
            kit.model.mLocalTranslations[b] = t4Vector(
                bone.bindTranslation[0], bone.bindTranslation[1], bone.bindTranslation[2], 1.0f);
            kit.model.mLocalRotations[b] = kit.model.mBindRotations[b];
        }
    }
    // The model faces +X with z up: a quarter turn about z faces the camera.
    const tPose root(t4Vector(0.0f, 0.0f, 0.0f, 1.0f),
                     tQuaternion(0.0f, 0.0f, -0.70710678f, 0.70710678f));
    kit.model.transform(&root, 1, ~uint64_t{0});
    kit.model.buildSkelMatrices();
    return kit.model.totalBones() != 0;
}

// Builds Kit and links her effects on the first frame; false when the
// content is missing.
bool SetUpFlourish() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    if (gFlourish != nullptr) {
        return gFlourish->ready;
    }
    gFlourish = new tFlourishKit;
    tFlourishKit& kit = *gFlourish;
    if (!BuildPosedKit(kit)) {
        return false;
    }
    BindEffectTextures({{"fifl", 23},
                        {"fito", 24},
                        {"fipa", 25},
                        {"fima", 26},
                        {"sup1", 27},
                        {"sup2", 28},
                        {"coch", 31},
                        {"expa", 32},
                        {"sust", 37}});
    man.setEffectTexMap(kFlourishRampSlot, AddFlatTexture("ramp", 255, 255, 255, true));
    man.mCelStageLight = [](cNGCGraphicsMan::tCelLight& light) {
        light.colour[0] = 1.0f;
        light.colour[1] = 0.95f;
        light.colour[2] = 0.9f;
        light.direction = t3Vector(-200.0f, 300.0f, 400.0f);
        return true;
    };
    man.SetupCelShading(0);
    kit.riderModel.setWiiIPAnimModel(&kit.model, kCharacterKit);
    kit.rider.m_character = kCharacterKit;
    kit.rider.m_brain = &kit.brain;
    kit.brain.linkToRider(&kit.rider);
    kit.rider.m_model = &kit.riderModel;
    kit.rider.m_peepIndex = 0;
    kit.rider.m_position = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    kit.rider.updateBoundBox(nullptr);
    kit.clock = std::make_unique<cSceneClock>();
    kit.effects = cVisualEffectsMan::construct();
    // Fixed seeds for the effects' own draws and the emitters'.
    gFXRandSeed = 0x047CCB19u;
    VKsrand(2026);
    kit.halo.linkToRider(&kit.rider);
    kit.strike.linkToRider(&kit.rider);
    kit.charge.linkToRider(&kit.rider);
    kit.burst.linkToRider(&kit.rider);
    kit.fire.linkToRider(&kit.rider);
    kit.top.linkToRider(&kit.rider);
    kit.halo.reset();
    kit.charge.reset();
    kit.burst.reset();
    kit.ready = true;
    return true;
}

// One game update of her effects in the dancer's order, and of the tint.
void StepFlourish(int updates) {
    tFlourishKit& kit = *gFlourish;
    for (int i = 0; i < updates; ++i) {
        kit.clock->step();
        kit.halo.update(kSceneStep);
        kit.strike.update(kSceneStep);
        kit.charge.update(kSceneStep);
        kit.burst.update(kSceneStep);
        kit.fire.update(kSceneStep);
        kit.top.update(kSceneStep);
        if (kit.effects != nullptr && kit.effects->mLuminaroTintFX != nullptr) {
            kit.effects->mLuminaroTintFX->update();
        }
    }
}

// 260 units in front of her at -y, level with her chest, looking along +y.
void UseFlourishCamera() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetViewportPerspective(0.7f, 10.0f, 2000.0f, 640.0f / 448.0f);
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    view.m[1][1] = 0.0f;
    view.m[1][2] = 1.0f;
    view.m[2][1] = 1.0f;
    view.m[2][2] = 0.0f;
    view.m[3][1] = -85.0f;
    view.m[3][2] = 260.0f;
    man.SetView(view);
}

// A dark floor under her at z = 0.
void QueueStageFloor() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    man.SetTexture(-1, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, 2u);
    DS_SET(state, 1, ASORT, 0u);
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 1, ZWRITE, 0u);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    tFXVertex floor[4];
    const float xs[4] = {-400.0f, 400.0f, 400.0f, -400.0f};
    const float ys[4] = {-150.0f, -150.0f, 800.0f, 800.0f};
    for (int v = 0; v < 4; ++v) {
        floor[v].x = xs[v];
        floor[v].y = ys[v];
        floor[v].colour[0] = 60;
        floor[v].colour[1] = 60;
        floor[v].colour[2] = 75;
    }
    QueueFXQuads(eFXVertexKind::kColour, 0, floor, 4);
    man.PopDrawState();
}

// Her body and then her effects, in the dancer's order, and the tint.
void DrawFlourishFrame() {
    tFlourishKit& kit = *gFlourish;
    const tBEGameType saved = cCommonBE::Data.gameType;
    // The cut-scene game type draws without the view's bound-box clip.
    cCommonBE::Data.gameType = kGameTypeCutScene;
    UseFlourishCamera();
    QueueStageFloor();
    kit.rider.renderClip();
    kit.rider.renderBody();
    kit.halo.render();
    kit.strike.render();
    kit.charge.render();
    kit.burst.render();
    kit.fire.render();
    kit.top.render();
    if (kit.effects != nullptr && kit.effects->mLuminaroTintFX != nullptr) {
        kit.effects->mLuminaroTintFX->render();
    }
    cCommonBE::Data.gameType = saved;
}

// Runs `prepare` once, on the first frame, then draws.
template <class Prepare>
void DrawFlourishScene(bool& prepared, Prepare prepare) {
    if (!SetUpFlourish()) {
        return;
    }
    if (!prepared) {
        prepared = true;
        prepare(*gFlourish);
    }
    DrawFlourishFrame();
}

bool gPrepared = false;

}  // namespace

void DrawFxOnFire() {
    DrawFlourishScene(gPrepared, [](tFlourishKit& kit) {
        kit.fire.start();
        StepFlourish(150);
    });
}

void DrawFxLuminaro() {
    DrawFlourishScene(gPrepared, [](tFlourishKit& kit) {
        kit.fire.start();
        StepFlourish(60);
        // The dancer reaches the top level: the flames are cut.
        kit.fire.stop(false, true);
        kit.top.start();
        kit.top.m_particles->texture = AddAvatarPicture();
        StepFlourish(90);
    });
}

void DrawFxCharge() {
    DrawFlourishScene(gPrepared, [](tFlourishKit& kit) {
        kit.charge.changeState(1);
        StepFlourish(60);
    });
}

void DrawFxChargeFalling() {
    DrawFlourishScene(gPrepared, [](tFlourishKit& kit) {
        kit.charge.changeState(1);
        StepFlourish(60);
        kit.charge.changeState(3);
        StepFlourish(60);
    });
}

void DrawFxHalo() {
    DrawFlourishScene(gPrepared, [](tFlourishKit& kit) {
        kit.halo.setDrawThisFrame();
        kit.halo.setup(kLuminaroHaloColor, kOnFireHaloMaskColor, 0.75f, 1.0f, 0.9f);
    });
}

void FinishFlourishScene() {
    if (gFlourish != nullptr) {
        delete gFlourish->effects;
        gFlourish->rider.m_model = nullptr;
        gFlourish->rider.m_brain = nullptr;
    }
    delete gFlourish;
    gFlourish = nullptr;
    gPrepared = false;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mCelStageLight = nullptr;
    }
}

}  // namespace renderscene
