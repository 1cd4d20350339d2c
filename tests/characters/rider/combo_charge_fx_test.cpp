// The combo-charge sprites: their mirrored offsets, the fall from wherever
// they were, the floor, the vertex counts of the two kinds of frame, the
// clock-driven pulse and a trigger that comes before any reset.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/effect_tweakables.h"
#include "flourish_fixture.h"
#include "render/DeferMan.h"
#include "support/queue_probe.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::WithGraphics;

// Bytes of one position, colour and texture-pair vertex in the recorded
// list, and of the quad command before them.
constexpr uint32_t kVertexBytes = 24;
constexpr uint32_t kCommandBytes = 3;

TEST(ComboChargeFX, TheSpritesOfABonePairLieOnOppositeSides) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        for (int pair = 0; pair < cComboChargeFX::kSprites / 2; ++pair) {
            const float a = stage.charge.m_sprites[2 * pair].offset.x;
            const float b = stage.charge.m_sprites[2 * pair + 1].offset.x;
            const bool firstSide = 2 * pair < cComboChargeFX::kSpritesPerSide;
            EXPECT_EQ(a < 0.0f, firstSide) << pair;
            EXPECT_EQ(b > 0.0f, firstSide) << pair;
            EXPECT_GE(std::fabs(a), 10.199935f);
            EXPECT_LE(std::fabs(b), 10.199935f + 15.439833f);
        }
    });
}

TEST(ComboChargeFX, AFailedChargeFallsFromWhereTheSpritesLastWere) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        // Idle, with the sprites left where a charge had put them; one starts
        // below the floor.
        for (int i = 0; i < cComboChargeFX::kSprites; ++i) {
            auto& s = stage.charge.m_sprites[i];
            s.position = t4Vector(10.0f * static_cast<float>(i), 5.0f, 100.0f, 1.0f);
            s.fallStart = s.position;
            s.size = 4.0f + static_cast<float>(i);
        }
        stage.charge.m_sprites[5].fallStart.z = 1.0f;
        stage.charge.m_sprites[5].position.z = 1.0f;
        stage.charge.changeState(3);
        const float fall = std::sqrt(2.0f * (100.0f - 2.8439388f) / 304.37506f);
        EXPECT_FLOAT_EQ(stage.charge.m_sprites[0].fallTime, fall);
        EXPECT_EQ(stage.charge.m_sprites[5].fallTime, 0.0f);
        EXPECT_FLOAT_EQ(stage.charge.m_sprites[7].baseSize, 11.0f);
        stage.charge.update(0.5f);
        const float fade = 1.0f - 0.5f / 2.5783243f;
        for (int i : {0, 7}) {
            const auto& s = stage.charge.m_sprites[i];
            const t4Vector v = s.fallVelocity;
            const float t = std::min(0.5f, s.fallTime);
            EXPECT_FLOAT_EQ(s.position.x, 10.0f * static_cast<float>(i) + v.x * t) << i;
            EXPECT_NEAR(s.position.z, 100.0f - 0.5f * 304.37506f * t * t, 1e-3f) << i;
            EXPECT_FLOAT_EQ(s.size, (4.0f + static_cast<float>(i)) * fade) << i;
            EXPECT_LT(s.trails[1].z, 100.0f) << i;
            EXPECT_GT(s.trails[1].z, s.position.z) << i;
        }
        // The one below the floor stays put while it fades.
        EXPECT_FLOAT_EQ(stage.charge.m_sprites[5].position.x, 50.0f);
        EXPECT_FLOAT_EQ(stage.charge.m_sprites[5].position.z, 1.0f);
        EXPECT_NEAR(stage.charge.m_colour.a, kComboChargeColor.a * fade, 1e-6f);
        stage.charge.update(2.1f);
        EXPECT_EQ(stage.charge.state(), 0);
    });
}

uint32_t QueuedBytes(tFlourishStage& stage) {
    const int before = gDeferMan.LayerCount(5);
    stage.charge.render();
    if (gDeferMan.LayerCount(5) != before + 1) {
        return 0;
    }
    const tDeferredElement* element = gDeferMan.Layer(5)[before].element;
    return static_cast<const tListElement*>(element)->mListSize;
}

TEST(ComboChargeFX, OneElementHoldsEverySpriteAndTheTrailsWhileFalling) {
    struct tCase {
        int32_t state;
        uint32_t vertices;
    };
    for (const tCase& c : {tCase{1, 112}, tCase{2, 112}, tCase{3, 336}}) {
        WithGraphics([&c](cNGCGraphicsMan& man) {
            flourish_test::UseFrontCamera(man);
            tFlourishStage stage;
            stage.link();
            stage.charge.changeState(c.state);
            stage.charge.update(1.0f / 60.0f);
            const uint32_t bytes = QueuedBytes(stage);
            EXPECT_GE(bytes, kCommandBytes + kVertexBytes * c.vertices) << c.state;
            EXPECT_LT(bytes, kCommandBytes + kVertexBytes * (c.vertices + 2)) << c.state;
            const auto e = support::ProbeElement(gDeferMan.Layer(5)[gDeferMan.LayerCount(5) - 1]);
            EXPECT_EQ(e.className, "tCLRTEXElement");
            EXPECT_EQ(1023u - (e.key >> 20), 10u);
            stage.charge.changeState(0);
            EXPECT_EQ(QueuedBytes(stage), 0u) << "idle draws nothing";
        });
    }
}

TEST(ComboChargeFX, EqualPulseRatesPulseInStepForTwoDancers) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage first(0);
        tFlourishStage second(1);
        first.link();
        second.link();
        for (tFlourishStage* stage : {&first, &second}) {
            stage->charge.changeState(2);
            for (auto& s : stage->charge.m_sprites) {
                s.pulseRate = 3.0f;
                s.baseSize = 10.0f;
            }
        }
        for (int frame = 0; frame < 20; ++frame) {
            first.charge.update(1.0f / 60.0f);
            second.charge.update(1.0f / 60.0f);
            EXPECT_FLOAT_EQ(first.charge.m_sprites[3].size, second.charge.m_sprites[3].size);
            EXPECT_GE(first.charge.m_sprites[3].size, 10.0f * 0.0200165f - 1e-5f);
            EXPECT_LE(first.charge.m_sprites[3].size, 10.0f + 1e-5f);
        }
    });
}

TEST(ComboChargeFX, ATriggerBeforeAnyResetDrawsSafely) {
    struct tCase {
        const char* what;
        eCharacter character;
        bool link;
        bool draws;
    };
    const tCase cases[] = {{"not linked", kCharacterKit, false, false},
                           {"a dancer without the bones", kCharacterNone, true, false},
                           {"linked, not yet reset", kCharacterKit, true, true}};
    for (const tCase& c : cases) {
        WithGraphics([&c](cNGCGraphicsMan& man) {
            flourish_test::UseFrontCamera(man);
            tFlourishStage stage;
            stage.rider.m_character = c.character;
            cComboChargeFX charge;
            if (c.link) {
                charge.linkToRider(&stage.rider);
            }
            charge.changeState(1);
            charge.update(1.0f / 60.0f);
            const int before = gDeferMan.LayerCount(5);
            charge.render();
            EXPECT_EQ(gDeferMan.LayerCount(5), before + (c.draws ? 1 : 0)) << c.what;
        });
    }
}

}  // namespace
