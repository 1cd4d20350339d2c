// The five draw states of the flourish sprites and particles that lie on the
// dancer on layer 5 (the charge sprites, the burst, the flames' sparks, the
// Luminaro level's particles and its rays): her body follows on layer 6, so
// each tests depth and none writes it, or their clear corners would cut
// holes into her.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "characters/rider/flourish_support.h"
#include "flourish_fixture.h"
#include "render/DeferMan.h"
#include "render/cDynamicColourEmitter.h"
#include "support/queue_probe.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::WithGraphics;

struct tDepthUse {
    uint32_t ztest = 0;
    uint32_t zwrite = 0;
};

// The depth fields of what the effect queued on layer 5 from `before` on
// with one of `keys`.
std::vector<tDepthUse> Queued(int before, std::initializer_list<uint32_t> keys) {
    std::vector<tDepthUse> found;
    for (int i = before; i < gDeferMan.LayerCount(5); ++i) {
        const auto e = support::ProbeElement(gDeferMan.Layer(5)[i]);
        for (const uint32_t key : keys) {
            if (1023u - (e.key >> 20) == key) {
                found.push_back({e.ztest, e.zwrite});
            }
        }
    }
    return found;
}

// An emitter draws with a copy of its own draw state (the stage fixture has
// no effect textures, so its particles are not queued).
std::vector<tDepthUse> EmitterState(const cDynamicColourEmitter& emitter) {
    return {{DS_GET(emitter.drawState, 1, ZTEST), DS_GET(emitter.drawState, 1, ZWRITE)}};
}

TEST(FlourishDepth, EverySpriteAndParticleStateTestsDepthAndLeavesItUnwritten) {
    struct tCase {
        const char* name;
        // Brings the effect to where it draws and returns what it draws with.
        std::function<std::vector<tDepthUse>(tFlourishStage&)> draw;
        size_t uses;
    };
    const tCase cases[] = {
        {"combo-charge sprites",
         [](tFlourishStage& s) {
             s.charge.changeState(1);
             s.charge.update(1.0f / 60.0f);
             const int before = gDeferMan.LayerCount(5);
             s.charge.render();
             return Queued(before, {10});
         },
         1},
        {"burst",
         [](tFlourishStage& s) {
             s.burst.start(1.0f, 200.0f, 300.0f, 15.0f, 25.0f);
             s.burst.update(0.1f);
             const int before = gDeferMan.LayerCount(5);
             s.burst.render();
             return Queued(before, {cExplosionFX::kSortKey});
         },
         1},
        {"on-fire particles",
         [](tFlourishStage& s) {
             s.fire.start();
             s.updates(150);
             return EmitterState(*s.fire.m_emitter);
         },
         1},
        {"Luminaro particles",
         [](tFlourishStage& s) {
             s.top.start();
             s.updates(60);
             return EmitterState(*s.top.m_emitter);
         },
         1},
        {"Luminaro rays",
         [](tFlourishStage& s) {
             s.top.start();
             s.updates(60);
             const int before = gDeferMan.LayerCount(5);
             s.top.render();
             return Queued(before, {cLuminaroFX::kRayKeys[0], cLuminaroFX::kRayKeys[1]});
         },
         2},
    };
    for (const tCase& c : cases) {
        WithGraphics([&c](cNGCGraphicsMan& man) {
            flourish_test::UseFrontCamera(man);
            tFlourishStage stage;
            stage.link();
            const std::vector<tDepthUse> uses = c.draw(stage);
            ASSERT_EQ(uses.size(), c.uses) << c.name << "\n" << support::DescribeQueue(gDeferMan);
            for (const tDepthUse& use : uses) {
                EXPECT_EQ(use.ztest, static_cast<uint32_t>(GM_ZTEST_LEQUAL)) << c.name;
                EXPECT_EQ(use.zwrite, kFlourishKeepDepth) << c.name << " writes depth";
            }
        });
    }
}

}  // namespace
