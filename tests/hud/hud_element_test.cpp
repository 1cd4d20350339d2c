// The element base: the display timer and the six textured-quad forms.

#include <cmath>

#include "hud/HUDElement.h"
#include "hud/HUDFXMan.h"
#include "hud_fakes.h"

namespace hudtest {
namespace {

// Any id but -1 will do. The fixture gives it unequal sides, so mixing up width and height shows
// in the corners.
constexpr int kTex = 7;

class HudQuads : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        graphics.sizes[kTex] = {64, 32};
    }
    // The reference points into the recording vector, so read it before the next draw, which may
    // move the elements.
    const tQuad& Only() {
        EXPECT_EQ(graphics.quads.size(), 1u);
        return graphics.quads.back();
    }
};

// Corners come in strip order: top left, top right, bottom left, bottom right.
void ExpectCorners(const tQuad& q, const float (&xy)[4][2]) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.v[i].pos.x, xy[i][0]) << "corner " << i;
        EXPECT_FLOAT_EQ(q.v[i].pos.y, xy[i][1]) << "corner " << i;
    }
}

const tARGB kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The far edges lie one unit inside the full size: with no flags x runs from 10 to 10 + 64 - 1 =
// 73. Flag 4 centres the quad across (10 - 32 = -22) and 16 centres it down (20 - 16 = 4); 8 puts
// its right side at the position (10 - 64 = -54) and 32 its bottom (20 - 32 = -12).
TEST_F(HudQuads, WholeTextureAnchoredByFlags) {
    struct tCase {
        unsigned flags;
        float xy[4][2];
    };
    const tCase cases[] = {
        {0, {{10, 20}, {73, 20}, {10, 51}, {73, 51}}},
        {4 + 16, {{-22, 4}, {41, 4}, {-22, 35}, {41, 35}}},
        {12, {{-22, 20}, {41, 20}, {-22, 51}, {41, 51}}},  // 4 wins over 8
        {48, {{10, 4}, {73, 4}, {10, 35}, {73, 35}}},      // 16 wins over 32
        {8 + 32, {{-54, -12}, {9, -12}, {-54, 19}, {9, 19}}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.flags);
        graphics.quads.clear();
        cHUDElement::RenderTexture(kTex, t2Vector(10, 20), kWhite, t2Vector(1, 1), c.flags);
        const tQuad& q = Only();
        EXPECT_EQ(q.texture, kTex);
        ExpectCorners(q, c.xy);
    }
}

TEST_F(HudQuads, MirrorBitsSwapTextureCoordinates) {
    cHUDElement::RenderTexture(kTex, t2Vector(0, 0), kWhite, t2Vector(1, 1), 1u + 2u);
    const tQuad& q = Only();
    EXPECT_EQ(q.v[0].uv[0], 1.0f);  // u 1 on the left
    EXPECT_EQ(q.v[1].uv[0], 0.0f);
    EXPECT_EQ(q.v[0].uv[1], 1.0f);  // v 1 at the top
    EXPECT_EQ(q.v[2].uv[1], 0.0f);
}

// A component becomes 128 times its value with the fraction dropped: 0.999 gives 127.87 and so
// 127. Negative values and NaN give 0, and values above 1 are not capped at 128.
TEST_F(HudQuads, ColourChannelsAreHalfScaleTruncated) {
    struct tCase {
        float component;
        uint32_t channel;
    };
    for (const tCase c : {tCase{0.5f, 64}, tCase{1.0f, 128}, tCase{1.5f, 192}, tCase{0.0f, 0},
                          tCase{-0.5f, 0}, tCase{NAN, 0}, tCase{0.999f, 127}}) {
        EXPECT_EQ(HUDColourChannel(c.component), c.channel) << c.component;
    }
    // 1.0 and 1.5 both reach the renderer's full intensity (128 and above).
    cHUDElement::RenderTexture(kTex, t2Vector(0, 0), tARGB(1.5f, 0.5f, 1.0f, 0.0f), t2Vector(1, 1),
                               0u);
    // tARGB takes alpha first while the vertex stores it last, so the 0.5 passed second lands in
    // channel 0 and the 1.5 passed first in channel 3.
    const tQuad& q = Only();
    EXPECT_EQ(q.v[0].colour[0], 64u);
    EXPECT_GE(q.v[0].colour[1], 128u);
    EXPECT_GE(q.v[0].colour[3], 128u);
}

// The extra vector holds an offset in x and y and an angle in radians in z. At exactly 0 the
// offset is dropped; an angle of 1e-6 already applies it, so 10 + 100 gives 110.
TEST_F(HudQuads, TurnedQuadIgnoresTheOffsetAtAngleZeroOnly) {
    const t3Vector still(100.0f, 50.0f, 0.0f);
    cHUDElement::RenderTexture(kTex, t2Vector(10, 20), kWhite, t2Vector(1, 1), still, 0u);
    // No inset and no offset: the full 64 × 32.
    ExpectCorners(graphics.quads.back(), {{10, 20}, {74, 20}, {10, 52}, {74, 52}});

    const t3Vector tiny(100.0f, 50.0f, 1e-6f);
    cHUDElement::RenderTexture(kTex, t2Vector(10, 20), kWhite, t2Vector(1, 1), tiny, 0u);
    const tQuad& q = graphics.quads.back();
    EXPECT_NEAR(q.v[0].pos.x, 110.0f, 1e-3f);
    EXPECT_NEAR(q.v[0].pos.y, 70.0f, 1e-3f);

    // A quarter turn about the centre: the top-left corner goes to the
    // top-right of the turned box.
    const t3Vector quarter(0.0f, 0.0f, 1.5707964f);
    // Flags 4 and 16 centre the quad on the origin, so its top-left corner starts at (-32, -16).
    // With y pointing down, a quarter turn maps (x, y) to (-y, x), which gives (16, -32).
    cHUDElement::RenderTexture(kTex, t2Vector(0, 0), kWhite, t2Vector(1, 1), quarter, 4u + 16u);
    const tQuad& turned = graphics.quads.back();
    EXPECT_NEAR(turned.v[0].pos.x, 16.0f, 1e-3f);
    EXPECT_NEAR(turned.v[0].pos.y, -32.0f, 1e-3f);
}

// The fraction scales the quad and its texture span together, so the picture is cropped, not
// squeezed: 0.25 of 32 is 8 units, with v from 0.75 to 1.
TEST_F(HudQuads, FractionShowsThePartOfTheTextureTheBitsChoose) {
    const t3Vector still(0.0f, 0.0f, 0.0f);
    cHUDElement::RenderTexture(kTex, t2Vector(0, 0), kWhite, t2Vector(1, 1), still,
                               t2Vector(1.0f, 0.25f), 0u);
    const tQuad& q = graphics.quads.back();
    // A quad a quarter as high showing the bottom quarter.
    EXPECT_FLOAT_EQ(q.v[2].pos.y - q.v[0].pos.y, 8.0f);
    EXPECT_FLOAT_EQ(q.v[0].uv[1], 0.75f);
    EXPECT_FLOAT_EQ(q.v[2].uv[1], 1.0f);
    EXPECT_FLOAT_EQ(q.v[1].uv[0], 1.0f);

    // Here bits 1 and 2 pick a side instead of mirroring: 1 shows the right half (u 0.5 to 1) and
    // 2 the top quarter (v 0 to 0.25).
    cHUDElement::RenderTexture(kTex, t2Vector(0, 0), kWhite, t2Vector(1, 1), still,
                               t2Vector(0.5f, 0.25f), 1u + 2u + 32u);
    const tQuad& top = graphics.quads.back();
    EXPECT_FLOAT_EQ(top.v[0].uv[0], 0.5f);
    EXPECT_FLOAT_EQ(top.v[1].uv[0], 1.0f);
    EXPECT_FLOAT_EQ(top.v[0].uv[1], 0.0f);
    EXPECT_FLOAT_EQ(top.v[2].uv[1], 0.25f);
    // Bottom edge at the position, height of the shown part only.
    EXPECT_FLOAT_EQ(top.v[0].pos.y, -8.0f);
    EXPECT_FLOAT_EQ(top.v[2].pos.y, 0.0f);
}

// A rectangle given by two corners is drawn as it stands: its right edge is at 11, without the
// one-unit inset of the whole-texture form.
TEST_F(HudQuads, RectanglesAndBands) {
    const t2Vector rect[2] = {t2Vector(1, 2), t2Vector(11, 22)};
    const t2Vector uv[2] = {t2Vector(0.1f, 0.2f), t2Vector(0.9f, 0.8f)};
    const tARGB colours[4] = {tARGB(1, 1, 0, 0), tARGB(1, 0, 1, 0), tARGB(1, 0, 0, 1),
                              tARGB(0.5f, 1, 1, 1)};
    cHUDElement::RenderTexture(kTex, rect, uv, colours, 1u);
    const tQuad& q = graphics.quads.back();
    ExpectCorners(q, {{1, 2}, {11, 2}, {1, 22}, {11, 22}});
    EXPECT_FLOAT_EQ(q.v[0].uv[0], 0.9f);  // bit 1 swaps ua and ub
    EXPECT_FLOAT_EQ(q.v[0].uv[1], 0.2f);
    // The four colours follow the strip order: the second is green, and the fourth has alpha 0.5,
    // hence 64.
    EXPECT_EQ(q.v[1].colour[1], 128u);
    EXPECT_EQ(q.v[3].colour[3], 64u);

    // A band of half-width 2 along a horizontal line.
    const t2Vector line[2] = {t2Vector(0, 10), t2Vector(20, 10)};
    cHUDElement::RenderTexture(kTex, line, 2.0f, uv, kWhite, false);
    ExpectCorners(graphics.quads.back(), {{0, 8}, {20, 8}, {0, 12}, {20, 12}});

    const size_t before = graphics.quads.size();
    // A line whose ends meet has no direction to widen across, so it adds no quad.
    const t2Vector point[2] = {t2Vector(5, 5), t2Vector(5, 5)};
    cHUDElement::RenderTexture(kTex, point, 2.0f, uv, kWhite, false);
    EXPECT_EQ(graphics.quads.size(), before);
}

// The fake records a strip for whatever id is bound, so an empty list shows that the draw calls
// themselves were skipped.
TEST_F(HudQuads, MissingTextureDrawsNothing) {
    const t3Vector still(0.0f, 0.0f, 0.0f);
    const t2Vector rect[2] = {t2Vector(0, 0), t2Vector(1, 1)};
    cHUDElement::RenderTexture(-1, t2Vector(0, 0), kWhite, t2Vector(1, 1), 0u);
    cHUDElement::RenderTexture(-1, t2Vector(0, 0), kWhite, t2Vector(1, 1), still, 0u);
    cHUDElement::RenderTexture(-1, t2Vector(0, 0), kWhite, t2Vector(1, 1), still, t2Vector(1, 1),
                               0u);
    cHUDElement::RenderTexture(-1, rect, rect, kWhite, 0u);
    cHUDElement::RenderTexture(-1, rect, 1.0f, rect, kWhite, false);
    EXPECT_TRUE(graphics.quads.empty());
}

// The display timer, with a default duration set for one test.
class HudTimer : public HudTest {
protected:
    // The default durations are static and outlive the fixture. Without the reset a later test
    // would inherit the value, and the zero-default test relies on finding 0.
    void TearDown() override {
        cHUDFXMan::HUDfxDecaySec[HUD_GHOSTANIM] = 0.0f;
        HudTest::TearDown();
    }
};

// At 60 updates a second, 1 second takes 60 updates and the element expires on the one after, so
// 61, and 121 for 2 seconds. Expiry shows as the id turning to HUD_NONE.
TEST_F(HudTimer, DefaultDurationExpiresOnTheExpectedUpdate) {
    for (const auto& [seconds, expiry] : {std::pair{1.0f, 61}, std::pair{2.0f, 121}}) {
        SCOPED_TRACE(seconds);
        cHUDFXMan::HUDfxDecaySec[HUD_GHOSTANIM] = seconds;
        cHUDElement element;
        element.mID = HUD_GHOSTANIM;
        element.ProcessMsg(HUDMSG_DISPLAY, tUniVar32(0), tUniVar32(0));
        int update = 0;
        while (element.mID != HUD_NONE && update < 1000) {
            element.Update();
            ++update;
        }
        EXPECT_EQ(update, expiry);
        EXPECT_EQ(element.mProgress, 1.0f);
        EXPECT_EQ(element.mRate, 0.0f);
    }
}

// A default duration of 0 sets no time limit, while the same 0 passed to StartTimer ends the
// element.
TEST_F(HudTimer, ZeroDefaultNeverExpiresAndRedisplayRestarts) {
    cHUDElement element;
    element.mID = HUD_GHOSTANIM;
    element.ProcessMsg(HUDMSG_DISPLAY, tUniVar32(0), tUniVar32(0));
    for (int i = 0; i < 500; ++i) {
        element.Update();
    }
    EXPECT_EQ(element.mID, HUD_GHOSTANIM);

    element.StartTimer(1.0f);
    for (int i = 0; i < 30; ++i) {
        element.Update();
    }
    EXPECT_GT(element.mProgress, 0.4f);
    element.StartTimer(1.0f);
    EXPECT_EQ(element.mProgress, 0.0f);

    // An explicit 0 expires at the next update.
    element.StartTimer(0.0f);
    element.Update();
    EXPECT_EQ(element.mID, HUD_NONE);
}

// Expiry and removal are separate steps: after the 61st Update the element still counts in the
// list, and the following pass, here Render, drops it.
TEST_F(HudTimer, ExpiredElementLeavesItsListAtTheNextPass) {
    cHUDFXMan::HUDfxDecaySec[HUD_GHOSTANIM] = 1.0f;
    MakeMan();
    List(0).DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
    for (int i = 0; i < 61; ++i) {
        List(0).Update();
    }
    EXPECT_EQ(List(0).NumElements(), 1);
    List(0).Render();
    EXPECT_EQ(List(0).NumElements(), 0);
}

}  // namespace
}  // namespace hudtest
