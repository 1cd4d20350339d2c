// Particle drawing: what the graphics manager queues for an emitter, and the
// quads an element writes when the queue runs (recorded into a display list
// and read back), with the GX calls it makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/gx_call_log.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/ParticleElements.h"
#include "render/RenderToggles.h"
#include "render/cDynamicColourEmitter.h"
#include "render/cStaticEmitter.h"
#include "render_fixture.h"
#include "support/particle_fixture.h"
#include "support/particle_quads.h"
#include "support/queue_probe.h"

namespace particle_render {
namespace {

using support::IdentityPlacement;
using support::ParticleRecord;

using QuadVertex = support::ParticleVertex;

// Drives particle emitters through the graphics manager and checks what reaches the queue and the
// pipe. A typical test sets up Camera, builds an emitter with StillParticle and passes it to
// DrawStatic, which queues it, takes the single element back through Queued and renders it to
// vertices. Those vertices come in fours, one group per quad, and HalfSize measures a quad from
// them. The queue, the current draw state and the render toggles are shared state that outlives a
// single draw, so tests reset the queue between draws and put a changed toggle back.
std::vector<tDeferredElement*> Queued() {
    std::vector<tDeferredElement*> out;
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
            out.push_back(gDeferMan.Layer(layer)[i].element);
        }
    }
    return out;
}

// A perspective camera at the origin looking along +z (depth = z), with
// the near plane at `nearZ`.
void Camera(cNGCGraphicsMan& man, float nearZ) {
    man.SetViewportPerspective(0.9f, nearZ, 1000.0f, 640.0f / 448.0f);
    man.SetView(IdentityPlacement());
    // The queue is global, so entries left by an earlier draw would be counted by the next call to
    // Queued.
    gDeferMan.Reset();
}

// One still particle at `at`: no spreads, no motion, one slot of age
// `age`, life `life`.
tParticleEmitter StillParticle(const t3Vector& at, float halfSize, float age, float life,
                               const tARGB& colour) {
    tParticleData d = ParticleRecord();
    d.origin = at;
    // Equal start and end values keep size and colour independent of age, so a test can change the
    // age without changing what it expects of the quad.
    d.startSize = d.endSize = halfSize;
    d.life = life;
    d.startColour = d.endColour = colour;
    tParticleEmitter e{};
    e.init(1, 0, 4.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
    tBoundBox box;
    e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
    // The time is written directly instead of being stepped by updates, so the age is exact. With
    // one slot, slot 0's age is this time, and at time 0 it draws nothing.
    e.time = age;
    return e;
}

// Draws one emitter from an empty queue and returns its vertices. Exactly one queued element is
// expected even where no quad results, so an empty return in a passing test means that the element
// itself wrote nothing, not that the manager dropped the emitter.
std::vector<QuadVertex> DrawStatic(cNGCGraphicsMan& man, const tParticleEmitter& e) {
    gDeferMan.Reset();
    man.RenderParticleEmitter(e);
    const auto queued = Queued();
    // EXPECT is used because ASSERT cannot return from a function with a result. The test for an
    // empty queue below then keeps a failure from indexing queued[0].
    EXPECT_EQ(queued.size(), 1u) << support::DescribeQueue(gDeferMan);
    return queued.empty() ? std::vector<QuadVertex>{}
                          : support::RenderedParticleVertices(*queued[0]);
}

// Vertices 0 and 2 are opposite corners, so their distance in x is twice the half size: corners at
// x = 1 and x = 5 give 2. The caller must first check that the quad exists, as the index is not
// checked here.
float HalfSize(const std::vector<QuadVertex>& v, size_t quad) {
    // Vertex 2 is p + s (R + U): with the identity view, x − p.x = s.
    return (v[4 * quad + 2].x - v[4 * quad].x) / 2.0f;
}

TEST(ParticleRender, TheQueuedCopyIsAlphaSortedAndTheStateIsLeftInClassOne) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        // Both fields get values that the draw must treat differently: layer 7 decides where the
        // element is looked for, while sort key 9 must read 0 afterwards.
        DS_SET(*man.CurrentDrawState(), 2, LAYER, 7u);
        DS_SET(*man.CurrentDrawState(), 2, ALPHASORTKEY, 9u);
        const tParticleEmitter e = StillParticle({0, 0, 50}, 1.0f, 0.5f, 1.0f, {1, 1, 1, 1});
        man.RenderParticleEmitter(e);
        const auto layers = support::ProbeQueue(gDeferMan);
        ASSERT_EQ(layers[7].size(), 1u);
        EXPECT_EQ(layers[7][0].className, "tParticleElement");
        // The queued copy carries class 3, while the current state is left at class 1, so the
        // element's state has to be captured before the manager changes its own.
        EXPECT_EQ(layers[7][0].asort, 3u);
        EXPECT_EQ(layers[7][0].matrix, -1);
        EXPECT_EQ(DS_GET(*man.CurrentDrawState(), 1, ASORT), 1u);
        EXPECT_EQ(DS_GET(*man.CurrentDrawState(), 2, ALPHASORTKEY), 0u);

        gDeferMan.Reset();
        // Class 2 differs from the 1 that a completed draw leaves behind, so finding 2 afterwards
        // shows that the disabled path returned before touching the state.
        DS_SET(*man.CurrentDrawState(), 1, ASORT, 2u);
        cRenderToggles::m_DisableStaticEmitters = 1;
        man.RenderParticleEmitter(e);
        // The toggle is static. Left at 1, it would suppress static emitters in whatever test ran
        // next.
        cRenderToggles::m_DisableStaticEmitters = 0;
        EXPECT_TRUE(Queued().empty());
        EXPECT_EQ(DS_GET(*man.CurrentDrawState(), 1, ASORT), 2u) << "the caller's class is kept";
    });
}

TEST(ParticleRender, TheStaticEmitterDrawsOnTheAdditiveLayerWithItsFrameTexture) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        const int frame0 = man.RenderTextureCreate(16, 16, GM_TEXFMT_RGBA8, 0);
        const int frame1 = man.RenderTextureCreate(16, 16, GM_TEXFMT_RGBA8, 0);
        // The two frames sit in consecutive effect slots because the emitter picks its texture by
        // offset. Base 40 with frame 1.5 truncates to 40 + 1 = 41, which is frame1.
        man.setEffectTexMap(40, frame0);
        man.setEffectTexMap(41, frame1);
        cStaticEmitter s;
        s.emitter = StillParticle({0, 0, 50}, 1.0f, 0.5f, 1.0f, {1, 1, 1, 1});
        s.duration = -1.0f;
        s.texture = 40;
        s.blendMode = 1;
        s.textureFrames = 2;
        s.textureFrame = 1.5f;
        tBoundBox box;
        box.min = t4Vector(-5, -5, 45, 1);
        box.max = t4Vector(5, 5, 55, 1);
        const sDrawState before = *man.CurrentDrawState();

        // The emitter is complete here except for its updated flag, so the empty queue can be put
        // down to that flag. Setting it by hand below avoids an update that would also move the
        // time on.
        s.render(box, t4Vector(0, 0, 50, 1));
        EXPECT_TRUE(Queued().empty()) << "never updated";
        s.updated = 1;
        s.render(box, t4Vector(0, 0, 50, 1));
        const auto layers = support::ProbeQueue(gDeferMan);
        ASSERT_EQ(layers[7].size(), 1u) << support::DescribeQueue(gDeferMan);
        const support::ProbedElement& e = layers[7][0];
        EXPECT_EQ(e.zwrite, 1u);
        EXPECT_EQ(e.atest, 3u);
        EXPECT_EQ(e.ztest, 0u);
        EXPECT_EQ(e.ablend, 5u) << "blend mode 1";
        EXPECT_EQ(gTextureStateMan.SlotTexture(e.textureState, 0), frame1);
        // Comparing the whole state byte by byte catches any field that render changed for its
        // blend mode, layer or texture and did not put back.
        EXPECT_EQ(std::memcmp(&before, man.CurrentDrawState(), sizeof before), 0);

        gDeferMan.Reset();
        // Only the box and the centre passed in move behind the camera. The particle record still
        // says depth 50, so the rejection works from the caller's bounds and not from the
        // particles.
        box.min = t4Vector(-5, -5, -60, 1);
        box.max = t4Vector(5, 5, -50, 1);
        s.render(box, t4Vector(0, 0, -55, 1));
        EXPECT_TRUE(Queued().empty()) << "wholly behind the camera";
    });
}

TEST(ParticleRender, QuadsFaceTheCameraAndStopAtTheNearDistance) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 10.0f);
        EXPECT_TRUE(
            DrawStatic(man, StillParticle({0, 0, 50}, 2.0f, 0.0f, 1.0f, {1, 1, 1, 1})).empty())
            << "time 0: slot 0 has age 0";

        const auto v = DrawStatic(man, StillParticle({3, 4, 50}, 2.0f, 0.5f, 1.0f, {1, 1, 1, 1}));
        ASSERT_EQ(v.size(), 4u);
        // Centre (3, 4) with half size 2 spans x from 1 to 5 and y from 2 to 6, and the corners
        // run round the quad from its low x, low y corner.
        const float want[4][2] = {
            {1, 2}, {5, 2}, {5, 6}, {1, 6}};  // p − sD1, p + sD2, p + sD1, p − sD2
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
            EXPECT_FLOAT_EQ(v[i].z, 50.0f);
            EXPECT_EQ(v[i].uv, i) << "texture index by vertex number";
        }

        struct Case {
            float z;
            size_t quads;
        };
        // The comparison is strict: a particle exactly at the near distance of 10 is dropped and
        // one at 10.01 is drawn. DrawStatic still expects a queued element for the dropped ones,
        // so this test is made per particle while drawing.
        const Case depths[] = {{10.0f, 0}, {9.0f, 0}, {-20.0f, 0}, {10.01f, 4}};
        for (const Case& c : depths) {
            EXPECT_EQ(
                DrawStatic(man, StillParticle({0, 0, c.z}, 1.0f, 0.5f, 1.0f, {1, 1, 1, 1})).size(),
                c.quads)
                << "depth " << c.z;
        }
    });
}

TEST(ParticleRender, ColoursClampToBytes) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        const auto v = DrawStatic(
            man, StillParticle({0, 0, 50}, 1.0f, 0.5f, 1.0f, {0.5f, 1.5f, -0.2f, 0.25f}));
        ASSERT_EQ(v.size(), 4u);
        // tARGB takes alpha first, so 1.5 is red, -0.2 green and 0.25 blue. Red clamps to 255 and
        // green to 0. The rest truncate: 0.25 × 255 = 63.75 gives 63, and alpha 0.5 × 255 = 127.5
        // gives 127.
        EXPECT_EQ(v[0].r, 255);
        EXPECT_EQ(v[0].g, 0);
        EXPECT_EQ(v[0].b, 63);
        EXPECT_EQ(v[0].a, 127);
    });
}

TEST(ParticleRender, BlurSamplesFadeAndFollowTheSampleAges) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        struct Case {
            const char* what;
            float age;
            std::vector<int> alphas;  // by sample drawn, ±1 for the truncation
        };
        // Sample k has age minus k × 0.1 and alpha 1 minus k / 3. At 0.15 the ages are 0.15, 0.05
        // and -0.05, so the last is unborn. At 1.05 they are 1.05, 0.95 and 0.85, so only the
        // first is past the life of 1.
        const Case cases[] = {
            {"all three samples alive", 0.5f, {255, 170, 85}},
            {"the last sample not yet born", 0.15f, {255, 170}},
            {"past its life: only the trailing samples", 1.05f, {170, 85}},
            {"all samples past the life", 1.5f, {}},
        };
        for (const Case& c : cases) {
            tParticleEmitter e = StillParticle({0, 0, 50}, 1.0f, c.age, 1.0f, {1, 1, 1, 1});
            // The count covers the trailing samples, not the particle itself, so 2 gives up to
            // three quads.
            e.blurSamples = 2;
            e.blurStep = 0.1f;
            e.blurFade = 1.0f / 3.0f;
            e.velocityBase = t4Vector(0.0f, 10.0f, 0.0f, 0.0f);  // samples apart along y
            const auto v = DrawStatic(man, e);
            ASSERT_EQ(v.size(), 4 * c.alphas.size()) << c.what;
            for (size_t q = 0; q < c.alphas.size(); ++q) {
                EXPECT_NEAR(v[4 * q].a, c.alphas[q], 1) << c.what << ", sample " << q;
                if (q > 0) {
                    EXPECT_NE(v[4 * q].y, v[4 * (q - 1)].y) << c.what << ": a different age";
                }
            }
        }
    });
}

TEST(ParticleRender, StaticAndDynamicParticlesHaveTheirOwnScreenSizeLimits) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        // The near distance must lie below the particles' depth of 1, or they would be dropped
        // before any size limit applied.
        Camera(man, 0.5f);
        // The expected limits hold at a scale of 1, so a changed toggle stops the test here
        // instead of showing up as a wrong size.
        ASSERT_EQ(cRenderToggles::m_ParticleSizeScale, 1.0f);
        const auto still =
            DrawStatic(man, StillParticle({0, 0, 1}, 100.0f, 0.5f, 1.0f, {1, 1, 1, 1}));
        ASSERT_EQ(still.size(), 4u);
        // At this depth a static particle of half size 100 is cut to 64, while one of 20 passes
        // unchanged. The dynamic emitter below keeps its 100 at the same depth.
        EXPECT_FLOAT_EQ(HalfSize(still, 0), 64.0f);
        const auto small =
            DrawStatic(man, StillParticle({0, 0, 1}, 20.0f, 0.5f, 1.0f, {1, 1, 1, 1}));
        ASSERT_EQ(small.size(), 4u);
        EXPECT_FLOAT_EQ(HalfSize(small, 0), 20.0f);

        tParticleData d = ParticleRecord();
        d.duration = -1.0f;
        d.startSize = d.endSize = 100.0f;
        cDynamicColourEmitter dynamic;
        dynamic.setupEmitter(&d, -1.0f);
        const t4Vector at(0.0f, 0.0f, 1.0f, 1.0f);
        const t4Vector white(1, 1, 1, 1);
        // The dynamic emitter has no slot to draw until an update has emitted one, so this single
        // step must come before the render.
        dynamic.update(&at, nullptr, &white, true, 1.0f / 60.0f);
        gDeferMan.Reset();
        man.RenderDynamicParticleEmitter(&dynamic);
        const auto queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        const auto v = support::RenderedParticleVertices(*queued[0]);
        ASSERT_EQ(v.size(), 4u) << "one slot emitted";
        EXPECT_FLOAT_EQ(HalfSize(v, 0), 100.0f);
    });
}

TEST(ParticleRender, EveryLiveParticleReachesThePipeWhateverTheBatches) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        // The counts lie just below, at and just above 256, and 700 passes twice that, so a
        // particle lost or doubled at a batch boundary changes the vertex total.
        for (int count : {255, 256, 257, 700}) {
            tParticleData d = ParticleRecord();
            d.origin = t3Vector(0.0f, 0.0f, 50.0f);
            d.life = 10.0f;
            tParticleEmitter e{};
            e.init(count, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
            tBoundBox box;
            e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
            e.time = 1.0f;  // every slot born, none dead
            const auto v = DrawStatic(man, e);
            EXPECT_EQ(v.size(), 4u * static_cast<size_t>(count)) << count << " particles";
        }
    });
}

TEST(ParticleRender, ElementsInARowSetTheVertexLayoutOnce) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        Camera(man, 1.0f);
        const tParticleEmitter e = StillParticle({0, 0, 50}, 1.0f, 0.5f, 1.0f, {1, 1, 1, 1});
        man.RenderParticleEmitter(e);
        man.RenderParticleEmitter(e);
        const auto queued = Queued();
        ASSERT_EQ(queued.size(), 2u);
        // Forgetting the remembered layout makes the first element set it again. Otherwise a
        // layout kept from earlier drawing could bring the count down to 0.
        tDeferredElement::ForgetRemembered();
        host::gx::EnableCallLog(true);
        for (tDeferredElement* element : queued) {
            element->Render();
        }
        EXPECT_EQ(render_test::Calls(host::gx::LoggedCall::SetVtxDescv).size(), 1u);
    });
}

}  // namespace
}  // namespace particle_render
