// What the raster threads take from the ring: a job's vertices carry only
// the attributes its draw reads, and nothing a thread reads may come from
// what a ring slot held before. The frames drawn on the threads after
// every slot held a job of garbage must be those drawn on one thread, with
// the same covered pixels counted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx_fixture.h"
#include "host/gx.h"

namespace gx {
namespace {

ScreenVertex RandomVertex(Lcg& random) {
    ScreenVertex v;
    v.x = random.Between(-50.0f, 700.0f);
    v.y = random.Between(-50.0f, 500.0f);
    v.z = random.Between(0.0f, 16777215.0f);
    v.invW = random.Between(0.01f, 2.0f);
    for (auto& channel : v.colour) {
        for (float& component : channel) {
            component = random.Between(0.0f, 255.0f);
        }
    }
    for (auto& coordinate : v.texCoord) {
        for (float& component : coordinate) {
            component = random.Between(-4.0f, 4.0f);
        }
    }
    return v;
}

bool SameBits(const ScreenVertex& a, const ScreenVertex& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Unpacked vertices are fresh ones with the packed attributes, whatever the
// storage and the vertices unpacked into held before.
TEST(GxRasterRing, JobVerticesUnpackOnlyWhatTheDrawReads) {
    Lcg random{7};
    for (int colours = 0; colours <= JobVertices::kMaxColours; ++colours) {
        for (int texCoords = 0; texCoords <= JobVertices::kMaxTexCoords; ++texCoords) {
            SCOPED_TRACE(testing::Message() << colours << " colours, " << texCoords << " sets");
            const ScreenVertex in[3] = {RandomVertex(random), RandomVertex(random),
                                        RandomVertex(random)};
            JobVertices packed;
            // An earlier job's every attribute, then this one's.
            const ScreenVertex old = RandomVertex(random);
            packed.Pack(old, old, old, JobVertices::kMaxColours, JobVertices::kMaxTexCoords);
            packed.Pack(in[0], in[1], in[2], colours, texCoords);
            ScreenVertex out[3] = {RandomVertex(random), RandomVertex(random),
                                   RandomVertex(random)};
            packed.Unpack(out);
            for (int k = 0; k < 3; ++k) {
                ScreenVertex expected;
                expected.x = in[k].x;
                expected.y = in[k].y;
                expected.z = in[k].z;
                expected.invW = in[k].invW;
                for (int c = 0; c < colours; ++c) {
                    std::memcpy(expected.colour[c], in[k].colour[c], sizeof expected.colour[c]);
                }
                for (int g = 0; g < texCoords; ++g) {
                    std::memcpy(expected.texCoord[g], in[k].texCoord[g],
                                sizeof expected.texCoord[g]);
                }
                EXPECT_TRUE(SameBits(out[k], expected)) << "vertex " << k;
            }
        }
    }
}

constexpr int kThreads = 4;

// Every slot of the process's ring gets a job of no thread's rows whose
// vertices carry every attribute as NaN and whose set-up is nonsense, as
// a frame of other draws would leave them.
void FillRingWithGarbage() {
    SetRasterThreads(kThreads);
    RasterWorkers* workers = AcquireRasterWorkers();
    ASSERT_NE(workers, nullptr);
    static DrawState everything;
    everything.colours = JobVertices::kMaxColours;
    everything.texCoords = JobVertices::kMaxTexCoords;
    ScreenVertex garbage;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    garbage.x = garbage.y = garbage.z = garbage.invW = nan;
    for (auto& channel : garbage.colour) {
        for (float& component : channel) {
            component = nan;
        }
    }
    for (auto& coordinate : garbage.texCoord) {
        for (float& component : coordinate) {
            component = nan;
        }
    }
    TriangleSetup setup;
    for (RasterEdge& edge : setup.edges) {
        edge = RasterEdge{1 << 20, -(1 << 20), 12345, -54321, 1};
    }
    setup.x0 = -1000;
    setup.x1 = 5000;
    setup.invArea = nan;
    setup.flatDepth = true;
    setup.depth = 0xABCDEF;
    setup.v[0] = setup.v[1] = setup.v[2] = &garbage;
    for (uint64_t n = 0; n < RasterWorkers::kCapacity; ++n) {
        setup.y0 = 1;  // no rows: every thread passes it by
        setup.y1 = 0;
        RasterJob& job = workers->NextJob();
        job.SetTriangle(garbage, garbage, garbage, everything, setup);
        job.efb = nullptr;
        job.count = false;
        job.hasSetup = true;
        workers->Queue();
    }
    workers->Finish();
    workers->CollectPixels();  // as the renderer does after every wait for all
    ReleaseRasterWorkers();
}

using Frame = CountedFrame;

enum class Shapes { Large, Particles };

// Random triangles of one colour a vertex, large or particle-sized (rows of
// a few pixels, in runs of many quads a primitive), in the plain or the
// anti-aliased format, inside a scissor box or the whole screen.
Frame DrawScene(uint32_t seed, bool antiAliased, bool scissored, Shapes shapes, int threads,
                std::vector<uint8_t>& fifo) {
    const uint64_t before = InitBlendedDepthPipe(threads, antiAliased, fifo);
    if (scissored) {
        GXSetScissor(37, 21, 411, 333);
    }
    Lcg random{seed};
    const auto vertex = [&](float x, float y, float depth) {
        GXPosition3f32(x, y, depth);
        GXColor1u32(random.Next() << 8 | random.Below(256));
    };
    for (int primitive = 0; primitive < 40; ++primitive) {
        if (primitive % 6 == 5) {
            // The processor collects the pixel counts at a token, while
            // the threads still shade.
            GXSetDrawSync(static_cast<uint16_t>(primitive));
        }
        if (shapes == Shapes::Large) {
            const float reach = random.Between(5.0f, 200.0f);
            const float cx = random.Between(-20.0f, 660.0f), cy = random.Between(-20.0f, 500.0f);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
            for (int v = 0; v < 6; ++v) {
                vertex(cx + random.Between(-reach, reach), cy + random.Between(-reach, reach),
                       random.Between(-0.9f, -0.1f));
            }
            GXEnd();
            continue;
        }
        constexpr int kQuads = 60;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4 * kQuads);
        for (int q = 0; q < kQuads; ++q) {
            const float x = random.Between(-4.0f, 644.0f), y = random.Between(-4.0f, 484.0f);
            const float size = random.Between(0.5f, 6.0f);
            const float depth = random.Between(-0.9f, -0.1f);
            vertex(x, y, depth);
            vertex(x + size, y, depth);
            vertex(x + size, y + size, depth);
            vertex(x, y + size, depth);
        }
        GXEnd();
    }
    return FinishBlendedDepthPipe(before);
}

// Runs check(seed, antiAliased, scissored, shapes, one) for every kind of
// scene, each with a seed of its own from `seed` on, under a trace naming
// it; `one` is the scene drawn by one thread.
template <typename Check>
void ForEachScene(uint32_t seed, std::vector<uint8_t>& fifo, Check&& check) {
    for (const bool antiAliased : {false, true}) {
        for (const Shapes shapes : {Shapes::Large, Shapes::Particles}) {
            for (const bool scissored : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (antiAliased ? "anti-aliased" : "plain") << ", "
                             << (shapes == Shapes::Large ? "large" : "particles")
                             << (scissored ? ", scissored" : "") << ", seed " << seed);
                const Frame one = DrawScene(seed, antiAliased, scissored, shapes, 1, fifo);
                EXPECT_GT(one.pixels, 1000u);
                check(seed, antiAliased, scissored, shapes, one);
                ++seed;
            }
        }
    }
}

TEST(GxRasterRing, StaleSlotsChangeNoByteOrCount) {
    std::vector<uint8_t> fifo(1u << 20);
    ForEachScene(
        1, fifo,
        [&](uint32_t seed, bool antiAliased, bool scissored, Shapes shapes, const Frame& one) {
            FillRingWithGarbage();
            const Frame many = DrawScene(seed, antiAliased, scissored, shapes, kThreads, fifo);
            EXPECT_EQ(many.pixels, one.pixels);
            EXPECT_TRUE(many.colour == one.colour);
            EXPECT_TRUE(many.depth == one.depth);
        });
}

// The threads count a job's pixels as they shade it where nobody claimed
// its count yet, and the producer counts what is left unclaimed at every
// token: the totals are the counting pass's and one thread's.
TEST(GxRasterRing, CountsTakenWhileShadingAreTheCountingPasss) {
    std::vector<uint8_t> fifo(1u << 20);
    ForEachScene(
        11, fifo,
        [&](uint32_t seed, bool antiAliased, bool scissored, Shapes shapes, const Frame& one) {
            for (const int threads : {3, 4}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                UseCountingPass(true);
                const Frame pass = DrawScene(seed, antiAliased, scissored, shapes, threads, fifo);
                UseCountingPass(false);
                const Frame walk = DrawScene(seed, antiAliased, scissored, shapes, threads, fifo);
                EXPECT_EQ(pass.pixels, one.pixels);
                EXPECT_EQ(walk.pixels, one.pixels);
                EXPECT_TRUE(walk.colour == one.colour);
                EXPECT_TRUE(walk.depth == one.depth);
            }
        });
}

// Quads of every kind the renderer meets, drawn blended over each other
// with a depth test that writes (so the order of every triangle shows):
// particle-sized ones, large ones, bow-ties whose two triangles overlap
// (the second triangle turns the other way), quads a near or far plane
// cuts, and runs under back-face culling (a bow-tie's other triangle
// culled). Counts are collected at tokens between the primitives.
Frame DrawQuads(uint32_t seed, bool antiAliased, int threads, std::vector<uint8_t>& fifo) {
    const uint64_t before = InitBlendedDepthPipe(threads, antiAliased, fifo);
    Lcg random{seed};
    const auto vertex = [&](float x, float y, float depth) {
        GXPosition3f32(x, y, depth);
        GXColor1u32(random.Next() << 8 | random.Below(256));
    };
    for (int primitive = 0; primitive < 24; ++primitive) {
        if (primitive % 5 == 4) {
            GXSetDrawSync(static_cast<uint16_t>(primitive));
        }
        GXSetCullMode(primitive % 4 == 3 ? GX_CULL_BACK : GX_CULL_NONE);
        constexpr int kQuads = 40;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4 * kQuads);
        for (int q = 0; q < kQuads; ++q) {
            const int kind = static_cast<int>(random.Below(5));
            const float size =
                kind == 1 ? random.Between(20.0f, 180.0f) : random.Between(0.5f, 9.0f);
            const float x = random.Between(-10.0f, 650.0f), y = random.Between(-10.0f, 490.0f);
            float depth[4];
            for (float& d : depth) {
                d = random.Between(-0.9f, -0.1f);
            }
            if (kind == 3) {
                // One corner before the near plane or past the far one.
                depth[random.Below(4)] = random.Below(2) == 0 ? 0.4f : -1.6f;
            }
            if (kind == 2) {
                // A bow-tie: the second and third corners crossed.
                vertex(x, y, depth[0]);
                vertex(x + size, y + size, depth[1]);
                vertex(x + size, y, depth[2]);
                vertex(x + 0.3f * size, y + size, depth[3]);
                continue;
            }
            vertex(x, y, depth[0]);
            vertex(x + size, y + random.Between(-1.0f, 1.0f), depth[1]);
            vertex(x + size, y + size, depth[2]);
            vertex(x + random.Between(-1.0f, 1.0f), y + size, depth[3]);
        }
        GXEnd();
    }
    return FinishBlendedDepthPipe(before);
}

// A quad's two triangles in one job give the bytes and counts of two jobs,
// at every thread count, after the ring held garbage.
TEST(GxRasterRing, QuadJobsAreTwoTriangleJobs) {
    std::vector<uint8_t> fifo(1u << 20);
    for (const bool antiAliased : {false, true}) {
        const uint32_t seed = antiAliased ? 31 : 37;
        SCOPED_TRACE(antiAliased ? "anti-aliased" : "plain");
        UseTriangleJobs(true);
        const Frame one = DrawQuads(seed, antiAliased, 1, fifo);
        EXPECT_GT(one.pixels, 10000u);
        for (const int threads : {1, 2, 3, 4}) {
            for (const bool triangleJobs : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << threads << " threads, "
                             << (triangleJobs ? "a job a triangle" : "a job a quad"));
                FillRingWithGarbage();
                UseTriangleJobs(triangleJobs);
                const Frame frame = DrawQuads(seed, antiAliased, threads, fifo);
                EXPECT_EQ(frame.pixels, one.pixels);
                EXPECT_TRUE(frame.colour == one.colour);
                EXPECT_TRUE(frame.depth == one.depth);
            }
        }
    }
    UseTriangleJobs(false);
}

}  // namespace
}  // namespace gx
