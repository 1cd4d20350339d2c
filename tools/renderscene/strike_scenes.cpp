#include "strike_scenes.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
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
#include "effects/cDiscoBallFX.h"
#include "effects/cSpotFX.h"
#include "figure.h"
#include "figure_archives.h"
#include "gamedata/backend/CommonBE.h"
#include "queued_quads.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_recipe.h"

namespace renderscene {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kStageRampSlot = 17;  // the ramp of stage 0
constexpr int kGlitterSlot = 3;     // the effect texture the glitter scrolls

// The effect textures a scene uses, built from the content's effects.gsh
// recipe as the disc carries them and bound to their slots.
struct tEffectTexture {
    const char* name;
    int slot;
};

void BindEffectTextures(std::initializer_list<tEffectTexture> wanted) {
    std::ifstream in(std::string(ENCORE_CONTENT_DIR) + "/data/textures/tex.big/effects.gsh.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!shapetool::BuildShapeFile(text.str(),
                                   std::string(ENCORE_CONTENT_DIR) + "/data/textures/tex.big",
                                   &bytes, &error)) {
        return;
    }
    // The manager copies the texels it binds.
    const uint8_t* image = bytes.data();
    const KilnShape::ShapeFile file(image, static_cast<int>(bytes.size()));
    cNGCGraphicsMan& man = *TheGraphicsMan;
    for (int i = 0; i < file.GetEntryCount(); ++i) {
        int offset = 0;
        int length = 0;
        const char* name = nullptr;
        file.GetEntry(i, offset, length, name);
        if (name == nullptr) {
            break;
        }
        for (const tEffectTexture& texture : wanted) {
            if (std::strcmp(name, texture.name) == 0) {
                const KilnShape::Shape shape = KilnShape::Shape::InImage(image + offset, length);
                man.setEffectTexMap(texture.slot,
                                    man.AddTexture(&shape, texture.name, GM_TEXLOCK_NONE, true, -1),
                                    false);
            }
        }
    }
}

// An RGBA8 texture of 8 x 4 texels in one colour, or the cel ramp.
int AddFlatTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, bool ramp) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    auto* texels =
        static_cast<uint8_t*>(operator new[](static_cast<size_t>(kWidth * kHeight * 4), 0, 32));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int tile = (y / 4) * (kWidth / 4) + x / 4;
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

// Sparse sparkles for the glitter shader's scroll.
int AddSparkleTexture() {
    constexpr int kSize = 32;
    auto* texels = static_cast<uint8_t*>(operator new[](kSize* kSize, 0, 32));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool sparkle = (x * 7 + y * 13) % 23 == 0 && (x + 3 * y) % 3 == 0;
            texels[((y / 4) * (kSize / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8] =
                sparkle ? uint8_t{255} : uint8_t{0};
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), "glitter", kSize,
                                      kSize, 0, GM_TEXFMT_I8, GM_CLUT_NONE, nullptr,
                                      GM_TEXLOCK_NONE, true, true, -1);
}

// Kit in her bind pose as a dancer, with the strike, its glitter, halo and
// charge linked the way the character effects link them.
struct tStrikeDancer {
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

tStrikeDancer* gDancer = nullptr;

bool BuildDancer(tStrikeDancer& d) {
    mdfgen::Figure figure;
    if (!mdfgen::ReadFigure(std::string(ENCORE_CONTENT_DIR) + "/char/kit/figure.txt", figure,
                            nullptr) ||
        !mdfgen::LoadFigureParts(figure, d.parts)) {
        return false;
    }
    d.textures[0] = AddFlatTexture("body", 230, 90, 150, false);
    d.textures[1] = AddFlatTexture("head", 240, 200, 170, false);
    d.textures[2] = AddFlatTexture("legs", 60, 80, 200, false);
    d.textures[3] = AddFlatTexture("shoe", 250, 250, 250, false);
    const int32_t keys[4] = {static_cast<int32_t>(mdfgen::TagCode("body")),
                             static_cast<int32_t>(mdfgen::TagCode("head")),
                             static_cast<int32_t>(mdfgen::TagCode("legs")),
                             static_cast<int32_t>(mdfgen::TagCode("shoe"))};
    d.model.init(static_cast<int>(d.parts.size()) + 1);
    for (auto& part : d.parts) {
        d.model.addModelPart(0, &part->header, 0.0f, 0);
    }
    if (!d.model.compile(keys, d.textures, true)) {
        return false;
    }
    PoseBind(d.model);
    d.riderModel.setWiiIPAnimModel(&d.model, kCharacterKit);
    d.riderModel.m_flags[1] = 1;  // glitters
    d.rider.m_character = kCharacterKit;
    d.rider.m_brain = &d.brain;
    d.brain.linkToRider(&d.rider);
    d.rider.m_model = &d.riderModel;
    d.rider.m_peepIndex = 0;
    d.halo.linkToRider(&d.rider);
    d.charge.linkToRider(&d.rider);
    d.glitter.linkToRider(&d.rider);
    d.strike.linkToRider(&d.rider);
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.setEffectTexMap(kStageRampSlot, AddFlatTexture("ramp", 255, 255, 255, true));
    man.setEffectTexMap(kGlitterSlot, AddSparkleTexture());
    man.mCelStageLight = [](cNGCGraphicsMan::tCelLight& light) {
        light.colour[0] = 1.0f;
        light.colour[1] = 0.95f;
        light.colour[2] = 0.9f;
        light.direction = t3Vector(-200.0f, 300.0f, 400.0f);
        return true;
    };
    man.SetupCelShading(0);
    return d.model.totalBones() != 0;
}

// The camera of the Kit scenes: along +z, Kit turned to face it, 220 units
// away with her middle at the centre.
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

// A dance game that strikes without a sound.
class cSilentDanceGame final : public iComboStrikeGame {
public:
    int32_t gameType() override { return kGameTypeDance; }
};

cSilentDanceGame gSilentGame;

// Draws Kit and her strike and glitter; `strike` runs the strike up to
// 0.2 s after it went off on the first frame.
void DrawDancer(bool strike) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.2f});
    if (gDancer == nullptr) {
        gDancer = new tStrikeDancer;
        gDancer->ready = BuildDancer(*gDancer);
        if (gDancer->ready && strike) {
            SetComboStrikeGame(&gSilentGame);
            gDancer->strike.onComboStrike();
            while (gDancer->strike.m_active == 0) {
                gDancer->strike.update(kStep);
            }
            for (int i = 0; i < 12; ++i) {
                gDancer->strike.update(kStep);
            }
            SetComboStrikeGame(nullptr);
        }
    }
    if (!gDancer->ready) {
        return;
    }
    const tBEGameType saved = cCommonBE::Data.gameType;
    cCommonBE::Data.gameType = kGameTypeCutScene;
    UseKitCamera();
    gDancer->rider.renderClip();
    gDancer->rider.renderBody();
    gDancer->glitter.render();
    if (strike) {
        // Each frame captures anew, as after a fresh strike.
        gDancer->strike.m_capturePending = 1;
        gDancer->strike.render();
    }
    cCommonBE::Data.gameType = saved;
}

// The spotlight scene's stars and the disco scene's glints.
cSpotFX* gSpot = nullptr;
cDiscoBallFX* gDisco = nullptr;

// A perspective camera 400 units in front of the stage's centre (at -y) and
// 260 up, looking down at the centre of the floor (z up).
void UseFloorCamera() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetViewportPerspective(0.8f, 10.0f, 3000.0f, 640.0f / 448.0f);
    const float eye[3] = {0.0f, -400.0f, 260.0f};
    const float distance = std::sqrt(eye[1] * eye[1] + eye[2] * eye[2]);
    const float forward[3] = {0.0f, -eye[1] / distance, -eye[2] / distance};
    const float up[3] = {0.0f, eye[2] / distance, -eye[1] / distance};
    // One view axis per column: x mirrored as the other stage cameras have
    // it, y up, z forward; the last row moves the eye to the origin.
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    for (int r = 0; r < 3; ++r) {
        view.m[r][1] = up[r];
        view.m[r][2] = forward[r];
    }
    view.m[3][0] = 0.0f;
    view.m[3][1] = -(eye[0] * up[0] + eye[1] * up[1] + eye[2] * up[2]);
    view.m[3][2] = -(eye[0] * forward[0] + eye[1] * forward[1] + eye[2] * forward[2]);
    man.SetView(view);
}

void QueueStageFloor() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QuadStyle floor;
    floor.layer = 2;
    floor.alphaTest = 0;
    floor.blend = 1;
    floor.depth = 0.999f;
    QueueColourQuad(floor, 0.0f, 0.0f, 640.0f, 448.0f, 30, 26, 50, 255);
    man.PopView();
    man.PopViewport();
}

}  // namespace

void DrawFxStrike() {
    DrawDancer(true);
}

void DrawFxGlitter() {
    DrawDancer(false);
}

void FinishFxDancer() {
    delete gDancer;
    gDancer = nullptr;
}

void DrawFxSpot() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.05f, 0.05f, 0.1f});
    if (gSpot == nullptr) {
        BindEffectTextures({{"spot", cSpotFX::kDecalTexture}, {"spob", cSpotFX::kBandTexture}});
        gSpot = new cSpotFX();
        // Two dancers on their targets: the left in mode 0, the right in
        // mode 2 with its ring of avatars; both settled.
        const t4Vector left(-110.0f, 0.0f, 0.0f, 1.0f);
        const t4Vector right(110.0f, 0.0f, 0.0f, 1.0f);
        for (int i = 0; i < 120; ++i) {
            gSpot->update(0, true, left, true, cSpotFX::kStarMode0, false);
            gSpot->update(1, true, right, true, cSpotFX::kStarMode2, false);
            gSpot->update();
        }
    }
    QueueStageFloor();
    UseFloorCamera();
    gSpot->render();
}

void FinishFxSpot() {
    delete gSpot;
    gSpot = nullptr;
}

void DrawFxDisco() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.02f, 0.02f, 0.06f});
    if (gDisco == nullptr) {
        BindEffectTextures({{"xgf0", cDiscoBallFX::kTextureSlot}});
        gDisco = new cDiscoBallFX();
        // Every glint past its delay and at its own point of a blink, each
        // turned by its place in the set.
        for (int k = 0; k < gDisco->m_count; ++k) {
            cDiscoBallFX::tGlitter& g = gDisco->m_glitters[k];
            g.delayCounter = g.startDelay;
            g.frame = 1 + k % 9;
            g.brightness = cDiscoBallFX::BlinkBrightness(g.frame, gDisco->m_blinkLength);
            g.phase = static_cast<float>(k) / static_cast<float>(gDisco->m_count);
        }
    }
    UseFloorCamera();
    const t4Vector centre(0.0f, 0.0f, 120.0f, 1.0f);
    // The ball itself: a grey square where it hangs.
    man.PushDrawState();
    man.SetTexture(-1, 0);
    man.DrawSprite(centre, t2Vector(26.0f, 26.0f), t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f),
                   tARGB(1.0f, 0.55f, 0.55f, 0.6f));
    man.PopDrawState();
    gDisco->RenderGlitterAround(centre);
}

void FinishFxDisco() {
    delete gDisco;
    gDisco = nullptr;
}

}  // namespace renderscene
