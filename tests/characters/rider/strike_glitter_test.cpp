// The combo strike and the character glitter through the graphics manager:
// the strike's timing, sound and weights on a fixed clock, what it queues
// after a strike, and the glitter's skip conditions, keys and composite.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/strike_services.h"
#include "core/math/ParticleData.h"
#include "effects/cBloom.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_tweakables.h"
#include "effects/parameter_effects.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/RenderToggles.h"
#include "render/Shader.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rider_fixture.h"
#include "support/machine.h"
#include "support/queue_probe.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A game whose type can be set, recording the strike sounds.
class cStrikeGame final : public iComboStrikeGame {
public:
    int32_t gameType() override { return type; }
    bool contestantPosition(int32_t peep, t4Vector& position) override {
        asked.push_back(peep);
        position = contestant;
        return true;
    }
    void playStrikeSound(const t4Vector* position) override {
        ++sounds;
        placed = position != nullptr;
        if (position != nullptr) {
            at = *position;
        }
    }
    int32_t type = kGameTypeDance;
    t4Vector contestant{7.0f, 8.0f, 9.0f, 1.0f};
    std::vector<int32_t> asked;
    int sounds = 0;
    bool placed = false;
    t4Vector at{0.0f, 0.0f, 0.0f, 0.0f};
};

struct tGameScope {
    explicit tGameScope(iComboStrikeGame* game) { SetComboStrikeGame(game); }
    ~tGameScope() { SetComboStrikeGame(nullptr); }
};

// A dancer whose model box stands in the middle of a 640 x 448 orthographic
// screen, with her strike, glitter, halo and charge linked.
struct tStrikeStage {
    explicit tStrikeStage(int32_t peep = 0) {
        built = rider_test::BuildModel({{0, {"master", "girl_submaster", "girl_pelvis"}}});
        rider.m_character = kCharacterKit;
        rider.m_model = &model;
        rider.m_peepIndex = peep;
        model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
        built.model->buildSkelMatrices();
        built.model->mBoundBox.min = t4Vector(200.0f, 100.0f, -1.0f, 1.0f);
        built.model->mBoundBox.max = t4Vector(301.0f, 251.0f, 1.0f, 1.0f);
        model.m_flags[1] = 1;
        rider.m_visible = true;
        halo.linkToRider(&rider);
        charge.linkToRider(&rider);
        glitter.linkToRider(&rider);
        strike.linkToRider(&rider);
    }
    ~tStrikeStage() { rider.m_model = nullptr; }

    rider_test::tBuiltModel built;
    cRiderAnimModel model;
    cRider rider;
    cHaloFX halo;
    cComboChargeFX charge;
    cCharacterGlitter glitter;
    cComboStrikeFX strike;
};

void WithScreen(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        man.SetViewportWindow(0.0f, 0.0f, 640.0f, 448.0f, false);
        man.SetViewportOrthographic(0.0f, 0.0f, 640.0f, 448.0f, -10.0f, 10.0f, false, false);
        man.IdentityView();
        body(man);
        GrMan = nullptr;
    });
}

// The scene effects with a bloom, for the strike's bloom weight.
struct tEffectsScope {
    tEffectsScope() : effects(cVisualEffectsMan::construct()) {}
    ~tEffectsScope() { delete effects; }
    cBloom& bloom() const { return *static_cast<cBloom*>(effects->mBloom); }
    cVisualEffectsMan* effects;
};

int UpdatesUntilStrike(cComboStrikeFX& strike) {
    int updates = 0;
    while (strike.m_active == 0 && updates < 200) {
        strike.update(kStep);
        ++updates;
    }
    return updates;
}

TEST(ComboStrikeFX, WindUpDrivesTheHaloThenStrikes) {
    cStrikeGame game;
    tGameScope scope(&game);
    tStrikeStage stage;
    stage.charge.changeState(1);
    stage.strike.onComboStrike();
    stage.strike.update(kStep);
    EXPECT_TRUE(stage.halo.m_drawThisFrame);
    EXPECT_FLOAT_EQ(stage.halo.m_intensity, kStep / cComboStrikeFX::kWindUpTime);
    EXPECT_FLOAT_EQ(stage.halo.m_divisor, 1.0f);
    EXPECT_FLOAT_EQ(stage.halo.m_spread, 0.9f);
    EXPECT_EQ(stage.strike.m_active, 0);
    // 0.65 s: the 39th update of 1/60 s.
    const int updates = 1 + UpdatesUntilStrike(stage.strike);
    EXPECT_EQ(updates, 39);
    EXPECT_EQ(stage.strike.m_strikePending, 0);
    EXPECT_EQ(stage.charge.m_state, 0);
    EXPECT_EQ(cComboStrikeFX::sLastComboerID, 0);
    EXPECT_EQ(game.sounds, 1);
    EXPECT_FALSE(game.placed);
}

TEST(ComboStrikeFX, SoundAndWindUpFollowTheGameType) {
    struct tCase {
        const char* what;
        int32_t type;
        int updates;
        int sounds;
        bool placed;
    };
    const tCase cases[] = {{"dance", kGameTypeDance, 39, 1, false},
                           {"karaoke: at once and silent", kGameTypeKaraokeSolo, 1, 0, false},
                           {"co-op: at the contestant", kGameTypeDanceCoop, 39, 1, true}};
    for (const tCase& c : cases) {
        cStrikeGame game;
        game.type = c.type;
        tGameScope scope(&game);
        tStrikeStage stage(1);
        stage.strike.onComboStrike();
        EXPECT_EQ(UpdatesUntilStrike(stage.strike), c.updates) << c.what;
        EXPECT_EQ(game.sounds, c.sounds) << c.what;
        EXPECT_EQ(game.placed, c.placed) << c.what;
        if (c.placed) {
            ASSERT_EQ(game.asked.size(), 1u) << c.what;
            EXPECT_EQ(game.asked[0], 1) << c.what;
            EXPECT_FLOAT_EQ(game.at.x, 7.0f) << c.what;
        }
    }
}

TEST(ComboStrikeFX, WeightsFollowTheClockAndComeBackAtTheEnd) {
    cStrikeGame game;
    tGameScope scope(&game);
    tEffectsScope effects;
    tStrikeStage stage;
    stage.strike.onComboStrike();
    UpdatesUntilStrike(stage.strike);
    float previousBloom = 2.0f;
    while (stage.strike.m_active != 0) {
        const float t = stage.strike.m_timer;
        EXPECT_FLOAT_EQ(stage.model.m_fade, std::max(0.0f, 1.0f - t)) << t;
        EXPECT_FLOAT_EQ(stage.glitter.m_strikeWeight, 1.0f - std::max(0.0f, 1.0f - t)) << t;
        EXPECT_FLOAT_EQ(effects.bloom().mStrikeWeight, 1.0f - std::min(1.0f, t / 3.0002568f)) << t;
        EXPECT_LT(effects.bloom().mStrikeWeight, previousBloom) << t;
        previousBloom = effects.bloom().mStrikeWeight;
        EXPECT_FLOAT_EQ(stage.strike.m_afterImageScale, 0.64068997f + 5.0004745f * t) << t;
        EXPECT_FLOAT_EQ(stage.strike.m_afterImageBrightness,
                        255.0f * std::max(0.0f, 1.0f - t / 0.80068552f))
            << t;
        stage.strike.update(kStep);
    }
    // The end comes once 3.0002568 s have gone by: the 181st update.
    EXPECT_FLOAT_EQ(effects.bloom().mStrikeWeight, 0.0f);
    EXPECT_FLOAT_EQ(stage.glitter.m_strikeWeight, 1.0f);
    EXPECT_FLOAT_EQ(stage.model.m_fade, 0.0f);
    EXPECT_EQ(cComboStrikeFX::sLastComboerID, -1);
}

TEST(ComboStrikeFX, EmitsFromTheBoneOnlyJustAfterTheStrike) {
    cStrikeGame game;
    tGameScope scope(&game);
    WithScreen([](cNGCGraphicsMan&) {
        tStrikeStage stage;
        for (const auto& emitter : stage.strike.m_emitters) {
            ASSERT_TRUE(emitter->HasRing());
        }
        stage.strike.onComboStrike();
        UpdatesUntilStrike(stage.strike);
        std::vector<bool> emitted;
        for (int i = 0; i < 10; ++i) {
            const int32_t slot = stage.strike.m_emitters[0]->slot;
            stage.strike.update(kStep);
            emitted.push_back(stage.strike.m_emitters[0]->slotFrames[slot].w > 0.0f);
        }
        // Timer 0.0167 (the strike's own update) to 0.1 emit: five more
        // updates after the strike; 0.1167 does not.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(emitted[i], i < 5) << i;
        }
    });
}

TEST(ComboStrikeFX, BlocksCarryTheirWordsAndTheAvatarTexture) {
    tStrikeStage stage;
    const tParticleData& second = *stage.strike.m_blocks[1];
    EXPECT_EQ(second.particlesPerFrame, 6);
    EXPECT_FLOAT_EQ(second.duration, -1.0f);
    EXPECT_FLOAT_EQ(second.startSize, 12.8125f);
    EXPECT_FLOAT_EQ(second.velocityVariation1.x, 600.25336f);
    EXPECT_FLOAT_EQ(second.velocityVariation2.y, 0.062508322f);
    EXPECT_FLOAT_EQ(second.terminalVelocity.z, -250.20488f);
    EXPECT_FLOAT_EQ(second.endColour.a, 0.0f);
    EXPECT_FLOAT_EQ(second.endColour.b, 1.0f);
    EXPECT_EQ(second.blendMode, 1);
    EXPECT_FLOAT_EQ(second.endSize, 16.0f);
    EXPECT_EQ(second.ownerWords[0], 0u);
    // No avatar loaded: the avatar's texture id, -1.
    EXPECT_EQ(second.texture, -1);
    tParticleData fresh;
    cComboStrikeFX::FillBlock(0, fresh);
    EXPECT_EQ(fresh.texture, 6);
    EXPECT_FLOAT_EQ(fresh.velocityVariation1.y, -2.3819449f);
}

TEST(ComboStrikeFX, StrikeWithoutGlitterOrManagerRunsClean) {
    cStrikeGame game;
    tGameScope scope(&game);
    cRider rider;
    cComboStrikeFX strike;
    strike.linkToRider(&rider);
    strike.onComboStrike();
    for (int i = 0; i < 300; ++i) {
        strike.update(kStep);
    }
    EXPECT_EQ(strike.m_active, 0);
    EXPECT_EQ(game.sounds, 1);
    // Unlinked: the emitters keep stepping and nothing is drawn.
    cComboStrikeFX unlinked;
    unlinked.onComboStrike();
    for (int i = 0; i < 60; ++i) {
        unlinked.update(kStep);
    }
    unlinked.render();
}

int CountOn(int layer, const char* className) {
    int count = 0;
    for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
        if (support::ProbeElement(gDeferMan.Layer(layer)[i]).className == className) {
            ++count;
        }
    }
    return count;
}

TEST(ComboStrikeFX, CapturesOnceAndDrawsAfterImagesAndTheStrikersTint) {
    cStrikeGame game;
    tGameScope scope(&game);
    const tARGB savedAdd = kComboTintAdd;
    struct tCase {
        const char* what;
        tARGB add;
        int colourQuads;  // tCLRElement on layer 5
    };
    const tCase cases[] = {{"live tint add (none)", tARGB(0.0f, 0.0f, 0.0f, 0.0f), 0},
                           {"red tint add", tARGB(0.0f, 0.2f, 0.0f, 0.0f), 1}};
    for (const tCase& c : cases) {
        WithScreen([&c](cNGCGraphicsMan&) {
            kComboTintAdd = c.add;
            tStrikeStage stage;
            stage.strike.onComboStrike();
            UpdatesUntilStrike(stage.strike);
            const int captures = CountOn(1, "tAdvancedScreenCaptureElement");
            const int colour = CountOn(5, "tCLRElement");
            const int images = CountOn(5, "tCLRTEXElement");
            stage.strike.render();
            EXPECT_EQ(CountOn(1, "tAdvancedScreenCaptureElement"), captures + 1) << c.what;
            EXPECT_EQ(stage.strike.m_left, 198) << c.what;
            EXPECT_EQ(stage.strike.m_top, 98) << c.what;
            EXPECT_EQ(stage.strike.m_right, 302) << c.what;
            EXPECT_EQ(stage.strike.m_bottom, 252) << c.what;
            EXPECT_EQ(CountOn(5, "tCLRTEXElement"), images + 1) << c.what;
            // On the near plane, so they leave the depth buffer alone (the
            // dancers on layer 6 would vanish behind them).
            for (int i = 0; i < gDeferMan.LayerCount(5); ++i) {
                const support::ProbedElement e = support::ProbeElement(gDeferMan.Layer(5)[i]);
                if (e.className == "tCLRTEXElement" || e.className == "tCLRElement") {
                    EXPECT_EQ(e.zwrite, 1u) << c.what << " " << e.className;
                    EXPECT_EQ(e.ztest, 4u) << c.what << " " << e.className;
                }
            }
            // The avatar colour is white without an avatar: no multiply.
            EXPECT_EQ(CountOn(5, "tCLRElement"), colour + c.colourQuads) << c.what;
            // The capture is taken once per strike.
            stage.strike.update(kStep);
            stage.strike.render();
            EXPECT_EQ(CountOn(1, "tAdvancedScreenCaptureElement"), captures + 1) << c.what;
        });
    }
    kComboTintAdd = savedAdd;
}

TEST(ComboStrikeFX, ASecondStrikerTakesTheTintAndTheFirstKeepsItsAfterImages) {
    cStrikeGame game;
    tGameScope scope(&game);
    const tARGB savedAdd = kComboTintAdd;
    WithScreen([](cNGCGraphicsMan&) {
        kComboTintAdd = tARGB(0.0f, 0.2f, 0.0f, 0.0f);
        tStrikeStage first(0);
        tStrikeStage second(1);
        first.strike.onComboStrike();
        UpdatesUntilStrike(first.strike);
        second.strike.onComboStrike();
        UpdatesUntilStrike(second.strike);
        EXPECT_EQ(cComboStrikeFX::sLastComboerID, 1);
        const int colour = CountOn(5, "tCLRElement");
        const int images = CountOn(5, "tCLRTEXElement");
        first.strike.render();
        EXPECT_EQ(CountOn(5, "tCLRElement"), colour);
        EXPECT_EQ(CountOn(5, "tCLRTEXElement"), images + 1);
        second.strike.render();
        EXPECT_EQ(CountOn(5, "tCLRElement"), colour + 1);
        // The first one's end leaves the second striker's tint alone.
        while (first.strike.m_active != 0) {
            first.strike.update(kStep);
        }
        EXPECT_EQ(cComboStrikeFX::sLastComboerID, 1);
    });
    kComboTintAdd = savedAdd;
}

TEST(ComboStrikeFX, ADancerOffScreenAtTheStrikeGetsNoCapture) {
    cStrikeGame game;
    tGameScope scope(&game);
    WithScreen([](cNGCGraphicsMan&) {
        tStrikeStage stage;
        stage.rider.m_visible = false;
        stage.strike.onComboStrike();
        UpdatesUntilStrike(stage.strike);
        const int captures = CountOn(1, "tAdvancedScreenCaptureElement");
        stage.strike.render();
        EXPECT_EQ(CountOn(1, "tAdvancedScreenCaptureElement"), captures);
        EXPECT_EQ(stage.strike.m_capturePending, 0);
        // Coming into view later takes no capture either.
        stage.rider.m_visible = true;
        stage.strike.render();
        EXPECT_EQ(CountOn(1, "tAdvancedScreenCaptureElement"), captures);
    });
}

TEST(CharacterGlitter, SkipConditionsQueueNothing) {
    struct tCase {
        const char* what;
        std::function<void(tStrikeStage&)> change;
    };
    const tCase cases[] = {
        {"weight at the threshold", [](tStrikeStage& s) { s.glitter.m_strikeWeight = 0.001f; }},
        {"glitter flag 0", [](tStrikeStage& s) { s.model.m_flags[1] = 0; }},
        {"out of view", [](tStrikeStage& s) { s.rider.m_visible = false; }},
        {"toggle set", [](tStrikeStage&) { cRenderToggles::m_DisableCharacterGlitter = 1; }},
        {"unlinked", [](tStrikeStage& s) { s.glitter.linkToRider(nullptr); }},
    };
    for (const tCase& c : cases) {
        WithScreen([&c](cNGCGraphicsMan&) {
            tStrikeStage stage;
            c.change(stage);
            const int layer1 = gDeferMan.LayerCount(1);
            const int layer7 = gDeferMan.LayerCount(7);
            stage.glitter.render();
            EXPECT_EQ(gDeferMan.LayerCount(1), layer1) << c.what;
            EXPECT_EQ(gDeferMan.LayerCount(7), layer7) << c.what;
            cRenderToggles::m_DisableCharacterGlitter = 0;
        });
    }
}

// The alpha-sort value of each element the glitter queued on layer 1, in
// queue order, and the composite's register colour.
struct tGlitterPasses {
    std::vector<std::string> classes;
    int composites = 0;
    int previews = 0;
    GXColorS10 compositeColour{};
    uint32_t compositeBlend = 0;
};

tGlitterPasses RenderGlitter(tStrikeStage& stage) {
    tGlitterPasses out;
    const int layer1 = gDeferMan.LayerCount(1);
    const int layer7 = gDeferMan.LayerCount(7);
    const int layer24 = gDeferMan.LayerCount(24);
    stage.glitter.render();
    for (int i = layer1; i < gDeferMan.LayerCount(1); ++i) {
        out.classes.push_back(support::ProbeElement(gDeferMan.Layer(1)[i]).className);
    }
    out.composites = gDeferMan.LayerCount(7) - layer7;
    out.previews = gDeferMan.LayerCount(24) - layer24;
    if (out.composites == 1) {
        const tDeferredSortElement& pair = gDeferMan.Layer(7)[layer7];
        out.compositeColour = static_cast<const tTEXElement*>(pair.element)->mColours[0];
        out.compositeBlend = support::ProbeElement(pair).ablend;
    }
    return out;
}

TEST(CharacterGlitter, FullEffectCopiesStreaksAndComposites) {
    WithScreen([](cNGCGraphicsMan&) {
        tStrikeStage stage;
        const tGlitterPasses passes = RenderGlitter(stage);
        const std::vector<std::string> expected = {
            "tAdvancedScreenCaptureElement", "tTEXElement",          "tStreakKernelElement",
            "tStreakKernelElement",          "tStreakKernelElement", "tStreakKernelElement",
            "tAdvancedScreenCaptureElement"};
        EXPECT_EQ(passes.classes, expected);
        EXPECT_EQ(passes.composites, 1);
        EXPECT_EQ(passes.previews, 0);
        EXPECT_EQ(passes.compositeBlend, 2u);
        EXPECT_EQ(passes.compositeColour.r, 255);
        EXPECT_EQ(passes.compositeColour.a, 255);
        EXPECT_EQ(stage.glitter.m_left, 198);
        EXPECT_EQ(stage.glitter.m_bottom, 252);
    });
}

TEST(CharacterGlitter, IntensityAndWeightSetTheCompositeGrey) {
    const int32_t saved = cCharacterGlitterParams::m_Intensity;
    struct tCase {
        int32_t intensity;
        float weight;
        int16_t grey;
    };
    const tCase cases[] = {{0, 1.0f, 0}, {255, 0.5f, 127}, {300, 1.0f, 44}, {255, 1.0f, 255}};
    for (const tCase& c : cases) {
        WithScreen([&c](cNGCGraphicsMan&) {
            cCharacterGlitterParams::m_Intensity = c.intensity;
            tStrikeStage stage;
            stage.glitter.m_strikeWeight = c.weight;
            const tGlitterPasses passes = RenderGlitter(stage);
            ASSERT_EQ(passes.composites, 1) << c.intensity;
            EXPECT_EQ(passes.compositeBlend, 2u) << c.intensity;
            EXPECT_EQ(passes.compositeColour.r, c.grey) << c.intensity;
            EXPECT_EQ(passes.compositeColour.b, c.grey) << c.intensity;
            EXPECT_EQ(passes.compositeColour.a, 255) << c.intensity;
        });
    }
    cCharacterGlitterParams::m_Intensity = saved;
}

TEST(CharacterGlitter, PreviewStagesBlitOnLayer24) {
    const int32_t saved = cCharacterGlitterParams::m_PreviewStage;
    struct tCase {
        int32_t stage;
        size_t layer1;
        int composites;
    };
    const tCase cases[] = {{0, 1, 0}, {1, 7, 0}};
    for (const tCase& c : cases) {
        WithScreen([&c](cNGCGraphicsMan&) {
            cCharacterGlitterParams::m_PreviewStage = c.stage;
            tStrikeStage stage;
            const tGlitterPasses passes = RenderGlitter(stage);
            EXPECT_EQ(passes.classes.size(), c.layer1) << c.stage;
            EXPECT_EQ(passes.composites, c.composites) << c.stage;
            EXPECT_EQ(passes.previews, 1) << c.stage;
        });
    }
    cCharacterGlitterParams::m_PreviewStage = saved;
}

TEST(CharacterGlitter, TwoDancersSortApartByPeepIndex) {
    WithScreen([](cNGCGraphicsMan&) {
        tStrikeStage first(0);
        tStrikeStage second(1);
        const int before = gDeferMan.LayerCount(1);
        first.glitter.render();
        const int between = gDeferMan.LayerCount(1);
        second.glitter.render();
        // Within a layer a larger alpha-sort value draws first (a smaller
        // queue key): every pass of the first dancer (alpha-sort values 659
        // down to 653) before the second's (559 down to 553).
        ASSERT_GT(between, before);
        ASSERT_GT(gDeferMan.LayerCount(1), between);
        uint32_t lastFirst = 0;
        for (int i = before; i < between; ++i) {
            lastFirst = std::max(lastFirst, gDeferMan.Layer(1)[i].key);
        }
        for (int i = between; i < gDeferMan.LayerCount(1); ++i) {
            EXPECT_GT(gDeferMan.Layer(1)[i].key, lastFirst) << i;
        }
    });
}

}  // namespace
