#include "strike_scenes.h"

#include <memory>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "characters/rider/BaseBrain.h"
#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/strike_services.h"
#include "core/memory/MemorySystem.h"
#include "effect_textures.h"
#include "figure.h"
#include "figure_archives.h"
#include "gamedata/backend/CommonBE.h"
#include "queued_quads.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kStageRampSlot = 17;  // the ramp of stage 0
constexpr int kGlitterSlot = 3;     // the effect texture the glitter scrolls
// The glitter's scroll is at this game frame in both scenes.
constexpr uint32_t kGlitterFrame = 120;
// Updates after the strike: 0.2 s.
constexpr int kUpdatesAfterStrike = 12;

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

struct tStrikeKit {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    cAnimModel model;
    int32_t textures[4] = {-1, -1, -1, -1};
    cRiderAnimModel riderModel;
    cBaseBrain brain{kBrainLocalDancer, true};
    cRider rider;
    cHaloFX halo;
    cComboChargeFX charge;
    cCharacterGlitter glitter;
    cComboStrikeFX strike;
    bool ready = false;
};

tStrikeKit* gStrikeKit = nullptr;

// A dance game: the strike has its wind-up and plays nothing here.
class cSceneDanceGame final : public iComboStrikeGame {
public:
    int32_t gameType() override { return kGameTypeDance; }
};

cSceneDanceGame gSceneGame;

// Kit's model as the disc carries it, in her bind pose, with her dancer's
// glitter flag set and the effects linked.
bool BuildStrikeKit(tStrikeKit& kit) {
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
    PoseBind(kit.model);
    if (kit.model.totalBones() == 0) {
        return false;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.setEffectTexMap(kStageRampSlot, AddFlatTexture("ramp", 255, 255, 255, true));
    // The glitter scrolls the disc's own layer.
    BindEffectTextures({{"glit", kGlitterSlot}});
    man.mCelStageLight = [](cNGCGraphicsMan::tCelLight& light) {
        light.colour[0] = 1.0f;
        light.colour[1] = 0.95f;
        light.colour[2] = 0.9f;
        light.direction = t3Vector(-200.0f, 300.0f, 400.0f);
        return true;
    };
    man.SetupCelShading(0);
    kit.riderModel.setWiiIPAnimModel(&kit.model, kCharacterKit);
    kit.riderModel.m_flags[1] = 1;  // a dancer's outfit glitters
    kit.rider.m_character = kCharacterKit;
    kit.rider.m_brain = &kit.brain;
    kit.brain.linkToRider(&kit.rider);
    kit.rider.m_model = &kit.riderModel;
    kit.rider.m_peepIndex = 0;
    kit.halo.linkToRider(&kit.rider);
    kit.charge.linkToRider(&kit.rider);
    kit.glitter.linkToRider(&kit.rider);
    kit.strike.linkToRider(&kit.rider);
    return true;
}

// Along +z, Kit turned to face the camera, 220 units away with her middle
// at the centre (the kit-bind camera).
void UseKitCamera() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetViewportPerspective(0.7f, 10.0f, 2000.0f, 640.0f / 448.0f);
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    view.m[2][2] = -1.0f;
    view.m[3][1] = -85.0f;
    view.m[3][2] = 220.0f;
    man.SetView(view);
}

// The whole screen behind her, drawn after the effects' pre-pass on layer
// 1 as the stage is in the game, so what the pre-pass leaves is covered.
void QueueBackdrop() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QuadStyle backdrop;
    backdrop.layer = 2;
    backdrop.alphaTest = 0;
    backdrop.blend = 1;
    backdrop.depth = 0.999f;
    QueueColourQuad(backdrop, 0.0f, 0.0f, 640.0f, 448.0f, 26, 26, 52, 255);
    man.PopView();
    man.PopViewport();
}

bool SetUpStrikeKit() {
    if (gStrikeKit == nullptr) {
        gStrikeKit = new tStrikeKit;
        gStrikeKit->ready = BuildStrikeKit(*gStrikeKit);
    }
    return gStrikeKit->ready;
}

// Her body, her glitter and her strike in the dancer's order.
void DrawStrikeKit() {
    tStrikeKit& kit = *gStrikeKit;
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    man.mGameFrame = kGlitterFrame;
    const tBEGameType saved = cCommonBE::Data.gameType;
    // The cut-scene game type draws without the view's bound-box clip.
    cCommonBE::Data.gameType = kGameTypeCutScene;
    UseKitCamera();
    QueueBackdrop();
    kit.rider.renderClip();
    kit.rider.renderBody();
    kit.glitter.render();
    kit.strike.render();
    cCommonBE::Data.gameType = saved;
}

}  // namespace

void DrawFxStrike() {
    if (!SetUpStrikeKit()) {
        return;
    }
    tStrikeKit& kit = *gStrikeKit;
    if (kit.strike.m_active == 0 && kit.strike.m_timer == 0.0f) {
        SetComboStrikeGame(&gSceneGame);
        kit.strike.onComboStrike();
        while (kit.strike.m_active == 0) {
            kit.strike.update(kStep);
        }
        for (int i = 0; i < kUpdatesAfterStrike; ++i) {
            kit.strike.update(kStep);
        }
        SetComboStrikeGame(nullptr);
    }
    // The silhouette is captured on the first frame after the strike; the
    // scene draws that frame again each time it is shown.
    kit.strike.m_capturePending = 1;
    DrawStrikeKit();
}

void DrawFxGlitter() {
    if (!SetUpStrikeKit()) {
        return;
    }
    DrawStrikeKit();
}

void FinishStrikeScene() {
    if (gStrikeKit != nullptr) {
        gStrikeKit->rider.m_model = nullptr;
        gStrikeKit->rider.m_brain = nullptr;
    }
    delete gStrikeKit;
    gStrikeKit = nullptr;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mCelStageLight = nullptr;
    }
}

}  // namespace renderscene
