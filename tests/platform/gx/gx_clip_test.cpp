// Clipping and the scissor: triangles crossing the near plane are cut there
// (not dropped, not wrapped through infinity), triangles far outside the
// screen are cut at the guard band and still cover it, and the scissor box
// with its offset moves screen lines into the frame buffer as the two passes
// of an anti-aliased frame need (four lines of overlap).

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "gx/clipper.h"
#include "gx_fixture.h"
#include "rvl/mtx.h"

namespace {

using GxClipTest = GxTest;

void Vertex(float x, float y, float z, uint32_t rgba) {
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
}

bool IsColour(GXColor c, uint8_t r, uint8_t g, uint8_t b) {
    return c.r == r && c.g == g && c.b == b;
}

TEST_F(GxClipTest, FloorCrossingTheNearPlaneIsCutThere) {
    UseColourPipeline();
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, 640.0f / 480.0f, 1.0f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    // A floor one unit below the eye from 10 units behind it to 80 ahead:
    // two vertices behind the camera (w < 0).
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-20, -1, 10, 0x30C040FFu);
    Vertex(20, -1, 10, 0x30C040FFu);
    Vertex(20, -1, -80, 0x30C040FFu);
    Vertex(-20, -1, -80, 0x30C040FFu);
    GXEnd();
    GXFlush();
    // The floor reaches the bottom of the screen (it passes under the eye)
    // and stops at its far edge below the horizon; nothing above.
    EXPECT_TRUE(IsColour(Pixel(320, 479), 0x30, 0xC0, 0x40));
    EXPECT_TRUE(IsColour(Pixel(5, 479), 0x30, 0xC0, 0x40));
    EXPECT_TRUE(IsColour(Pixel(320, 260), 0x30, 0xC0, 0x40));
    for (int y : {0, 100, 200, 235}) {
        EXPECT_TRUE(IsColour(Pixel(320, y), 0, 0, 0)) << "row " << y;
    }
    // Wholly behind the eye: nothing.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    std::vector<uint8_t> scratch(640 * 480 * 2);
    GXCopyDisp(scratch.data(), TRUE);
    GXFlush();
    uint64_t before = host::gx::Stats().pixels;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(-20, -1, 5, 0xFFFFFFFFu);
    Vertex(20, -1, 5, 0xFFFFFFFFu);
    Vertex(0, 10, 2, 0xFFFFFFFFu);
    GXEnd();
    GXFlush();
    EXPECT_EQ(host::gx::Stats().pixels, before);
    for (int y : {0, 240, 479}) {
        EXPECT_TRUE(IsColour(Pixel(320, y), 0, 0, 0)) << "row " << y;
    }
}

TEST_F(GxClipTest, TriangleFarBeyondTheGuardBandStillCoversTheScreen) {
    UseColourPipeline();
    uint64_t before = host::gx::Stats().pixels;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(-1.0e6f, -1.0e6f, 0, 0xC08020FFu);
    Vertex(1.0e6f, -1.0e6f, 0, 0xC08020FFu);
    Vertex(320, 1.0e6f, 0, 0xC08020FFu);
    GXEnd();
    GXFlush();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}}) {
        EXPECT_TRUE(IsColour(Pixel(x, y), 0xC0, 0x80, 0x20)) << x << "," << y;
    }
    // Exactly the screen, each pixel once.
    EXPECT_EQ(host::gx::Stats().pixels - before, 640u * 480u);
}

// Pass 1 of an anti-aliased frame: screen lines from 238 on land in the
// frame buffer from line 0, so lines 238-241 are drawn in both passes.
TEST_F(GxClipTest, ScissorBoxOffsetMovesScreenLinesIntoTheFrameBuffer) {
    UseColourPipeline();
    auto band = [this](float top, float bottom, GXColor colour) {
        DrawColourQuad(0, top, 640, bottom, colour);
    };
    // Pass 0: lines 0-241.
    GXSetScissor(0, 0, 640, 242);
    band(0, 480, GXColor{0x10, 0x20, 0x30, 255});
    GXFlush();
    EXPECT_TRUE(IsColour(Pixel(10, 241), 0x10, 0x20, 0x30));
    EXPECT_TRUE(IsColour(Pixel(10, 242), 0, 0, 0));
    // Pass 1: lines 238-479 into frame-buffer lines 0-241; one band per
    // screen line range tells where each landed.
    GXSetScissor(0, 238, 640, 242);
    GXSetScissorBoxOffset(0, 238);
    band(0, 240, GXColor{255, 0, 0, 255});        // only its lines 238, 239 are inside
    band(240, 300, GXColor{0, 255, 0, 255});      // lines 240-299
    band(300, 480, GXColor{0, 0, 255, 255});      // lines 300-479
    band(480, 520, GXColor{255, 255, 255, 255});  // below the box
    GXFlush();
    EXPECT_TRUE(IsColour(Pixel(10, 0), 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 1), 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 2), 0, 0xFF, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 61), 0, 0xFF, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 62), 0, 0, 0xFF));
    EXPECT_TRUE(IsColour(Pixel(10, 241), 0, 0, 0xFF));
    EXPECT_TRUE(IsColour(Pixel(10, 242), 0, 0, 0));  // past the box: untouched
}

// The clipper cut plane by plane, every plane in turn, as a reference for
// the one that starts at the first plane a vertex is outside.
float ReferenceDistance(const gx::ClipVertex& v, int plane) {
    const float* c = v.clip;
    switch (plane) {
        case 0:
            return c[2] + c[3];
        case 1:
            return -c[2];
        case 2:
            return c[3] - 1.0e-6f;
        case 3:
            return 16.0f * c[3] - c[0];
        case 4:
            return 16.0f * c[3] + c[0];
        case 5:
            return 16.0f * c[3] - c[1];
        default:
            return 16.0f * c[3] + c[1];
    }
}

gx::ClipVertex ReferenceMix(const gx::ClipVertex& a, const gx::ClipVertex& b, float t) {
    gx::ClipVertex out;
    for (int i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            out.colour[c][i] = a.colour[c][i] + (b.colour[c][i] - a.colour[c][i]) * t;
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < 3; ++i)
            out.texCoord[g][i] = a.texCoord[g][i] + (b.texCoord[g][i] - a.texCoord[g][i]) * t;
    return out;
}

std::vector<gx::ClipVertex> ReferenceClip(std::vector<gx::ClipVertex> current) {
    std::vector<gx::ClipVertex> next;
    for (int plane = 0; plane < 7 && !current.empty(); ++plane) {
        next.clear();
        for (size_t i = 0; i < current.size(); ++i) {
            const gx::ClipVertex& a = current[i];
            const gx::ClipVertex& b = current[(i + 1) % current.size()];
            const float da = ReferenceDistance(a, plane), db = ReferenceDistance(b, plane);
            if (da >= 0.0f)
                next.push_back(a);
            if ((da >= 0.0f) != (db >= 0.0f) && da != db)
                next.push_back(ReferenceMix(a, b, da / (da - db)));
        }
        current.swap(next);
    }
    if (current.size() < 3)
        current.clear();
    return current;
}

bool ReferenceVisible(const gx::ClipVertex& v) {
    for (int plane = 0; plane < 7; ++plane)
        if (!(ReferenceDistance(v, plane) >= 0.0f))
            return false;
    return true;
}

// Every float the same bits; two NaNs count as the same whatever their
// payloads, which depend on the order the compiler gave a sum's operands
// (the reference here is compiled without optimisation).
bool SameBits(const gx::ClipVertex& a, const gx::ClipVertex& b) {
    float x[36], y[36];
    static_assert(sizeof(x) == sizeof(gx::ClipVertex));
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    for (int i = 0; i < 36; ++i) {
        const bool same = std::isnan(x[i])
                              ? std::isnan(y[i])
                              : std::bit_cast<uint32_t>(x[i]) == std::bit_cast<uint32_t>(y[i]);
        if (!same) {
            return false;
        }
    }
    return true;
}

// Random triangles around the view volume (on its planes too, with NaN and
// infinite coordinates now and then): the clipped polygons and the
// visibility test agree with the reference bit for bit.
TEST(GxClipperTest, ClipsAsThePlaneByPlaneReference) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
    const float special[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             16.0f,
                             -16.0f,
                             1.0e-6f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    auto coordinate = [&] {
        return random() % 10 == 0 ? special[random() % std::size(special)] : spread(random);
    };
    const auto buffers = std::make_unique<gx::ClipBuffers>();
    int clipped = 0, empty = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<gx::ClipVertex> triangle(trial % 7 == 0 ? 4 : 3);
        for (gx::ClipVertex& v : triangle) {
            for (float& c : v.clip)
                c = coordinate();
            if (trial % 2 == 0)  // inside the near and far planes more often
                v.clip[2] = -std::fabs(v.clip[3]) * 0.5f;
            v.colour[0][0] = spread(random);
            v.texCoord[3][1] = spread(random);
            EXPECT_EQ(gx::PointVisible(v), ReferenceVisible(v));
            const uint32_t outcode = gx::Outcode(v);
            for (int plane = 0; plane < gx::kClipPlanes; ++plane) {
                EXPECT_EQ((outcode >> plane & 1u) != 0, !(ReferenceDistance(v, plane) >= 0.0f))
                    << "trial " << trial << " plane " << plane;
            }
            EXPECT_EQ(outcode >> gx::kClipPlanes, 0u);
        }
        size_t count = triangle.size();
        const gx::ClipVertex* got = gx::ClipPolygon(triangle.data(), count, *buffers);
        const std::vector<gx::ClipVertex> want = ReferenceClip(triangle);
        ASSERT_EQ(count, want.size()) << "trial " << trial;
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(SameBits(got[i], want[i])) << "trial " << trial << " vertex " << i;
        }
        clipped += count != triangle.size() ? 1 : 0;
        empty += count == 0 ? 1 : 0;
    }
    // The random triangles reach every case: wholly out, cut, whole.
    EXPECT_GT(empty, 1000);
    EXPECT_GT(clipped - empty, 1000);
}

// A primitive whose vertices are all outside the first plane any of them is
// outside draws nothing, whatever its order makes of the vertices: every
// triangle of three of them clips to nothing, every segment is dropped and
// every point is invisible. The vertex stage leaves such a primitive's
// colours and coordinates unset on DrawsNothing's word, so it must hold
// exactly then.
TEST(GxClipperTest, APrimitiveOutsideTheFirstPlaneAnyVertexIsOutsideDrawsNothing) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
    const float special[] = {0.0f,
                             -0.0f,
                             1.0f,
                             16.0f,
                             -16.0f,
                             1.0e-6f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    auto coordinate = [&] {
        return random() % 12 == 0 ? special[random() % std::size(special)] : spread(random);
    };
    int nothing = 0, something = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<gx::ClipVertex> vertices(1 + random() % 6);
        // Shifted off one side of the screen now and then, so that whole
        // primitives lie past one plane.
        const int side = static_cast<int>(random() % 6);
        for (gx::ClipVertex& v : vertices) {
            for (float& c : v.clip)
                c = coordinate();
            if (trial % 2 == 0)
                v.clip[2] = -std::fabs(v.clip[3]) * 0.5f;
            if (side < 4)
                v.clip[side / 2] += (side % 2 == 0 ? 1.0f : -1.0f) * 40.0f * std::fabs(v.clip[3]);
            v.colour[0][2] = spread(random);
        }
        uint32_t outsideAll = 0x7Fu, outsideAny = 0;
        for (const gx::ClipVertex& v : vertices) {
            outsideAll &= gx::Outcode(v);
            outsideAny |= gx::Outcode(v);
        }
        // The reference: the first plane some vertex is outside, by distance.
        bool reference = false;
        for (int plane = 0; plane < gx::kClipPlanes; ++plane) {
            size_t outside = 0;
            for (const gx::ClipVertex& v : vertices)
                outside += ReferenceDistance(v, plane) >= 0.0f ? 0 : 1;
            if (outside != 0) {
                reference = outside == vertices.size();
                break;
            }
        }
        ASSERT_EQ(gx::DrawsNothing(outsideAll, outsideAny), reference) << "trial " << trial;
        if (!reference) {
            ++something;
            continue;
        }
        ++nothing;
        for (size_t a = 0; a < vertices.size(); ++a) {
            EXPECT_FALSE(gx::PointVisible(vertices[a])) << "trial " << trial;
            for (size_t b = 0; b < vertices.size(); ++b) {
                gx::ClipVertex p = vertices[a], q = vertices[b];
                EXPECT_FALSE(gx::ClipSegment(p, q)) << "trial " << trial;
                for (size_t c = 0; c < vertices.size(); ++c) {
                    EXPECT_TRUE(ReferenceClip({vertices[a], vertices[b], vertices[c]}).empty())
                        << "trial " << trial;
                }
            }
        }
    }
    EXPECT_GT(nothing, 1000);
    EXPECT_GT(something, 1000);
}

}  // namespace
