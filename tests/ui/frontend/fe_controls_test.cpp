// The front end's custom controls: the query walk that picks a control, the
// colour picker's triangle and its two conversions, and the UI camera's
// screen table, turning and easing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/string/VKString.h"
#include "support/engine/engine_machine.h"
#include "ui/frontend/VexColorPickerCustomControl.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCamera.h"
#include "ui/frontend/cVexCustomControlIntegration.h"

namespace {

// Callers walk a query by passing the returned position back in. After the last pair that position
// is an empty string, not null; null comes only from the next call, which finds no "=", and ends
// the walk.
TEST(CustomControlQuery, UrlDecodeReadsOnePairAndPointsAtTheNext) {
    struct Case {
        const char* query;
        bool decoded;
        const char* key;
        const char* value;
        const char* rest;  // what the returned position points at
    };
    const Case cases[] = {
        {"_Loc=1&_BEID=0", true, "_Loc", "1", "_BEID=0"},
        {"_BEID=0", true, "_BEID", "0", ""},
        {"a=b=c&d=1", true, "a=b", "c", "d=1"},  // the last "=" of the pair splits
        {"=5&x=1", true, "", "5", "x=1"},
        {"k=&x=1", true, "k", "", "x=1"},
        {"flag&_BEID=0", false, "", "", nullptr},
        {"", false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Both outputs start with text so that the failing cases prove they are emptied and not
        // merely left alone.
        cVKString key("stale");
        cVKString value("stale");
        const char* next = cVexCustomControlIntegration::urlDecode(c.query, key, value);
        // A wrong null must end the test here, since the lines after it read through the pointer.
        ASSERT_EQ(next != nullptr, c.decoded);
        EXPECT_STREQ(key.c_str(), c.key);
        EXPECT_STREQ(value.c_str(), c.value);
        if (c.decoded) {
            EXPECT_STREQ(next, c.rest);
        }
    }
    cVKString key;
    cVKString value;
    // A null query is answered like an empty one, so callers need no check of their own.
    EXPECT_EQ(cVexCustomControlIntegration::urlDecode(nullptr, key, value), nullptr);
}

// A plain void function, because a fatal ASSERT returns from the function it stands in and the
// count must be right before any control is fetched.
void FindPicksControls() {
    cVexCustomControlIntegration controls(false);
    // The order is fixed: the dancer first, then the two pickers by number. The table below
    // compares pointers, so it depends on this order.
    ASSERT_EQ(controls.GetControlCount(), 3);
    cVexCustomControl* dancer = controls.GetControl(0);
    cVexCustomControl* picker0 = controls.GetControl(1);
    cVexCustomControl* picker1 = controls.GetControl(2);
    EXPECT_STREQ(dancer->GetTypeName(), "3DCharacter");
    EXPECT_STREQ(picker0->GetTypeName(), "ColorPicker");

    EXPECT_EQ(controls.get3DControl(), dancer);
    EXPECT_EQ(controls.getColorPickerControl(0), picker0);
    EXPECT_EQ(controls.getColorPickerControl(1), picker1);
    // Only 0 and 1 name a picker; an index on either side gives null and does not reach the dancer
    // or run off the list.
    EXPECT_EQ(controls.getColorPickerControl(2), nullptr);
    EXPECT_EQ(controls.getColorPickerControl(-1), nullptr);

    struct Case {
        const char* type;
        const char* query;
        cVexCustomControl* found;
    };
    // The walk reads pair after pair until a _BEID has the control's number. A _BEID that does not
    // match does not stop it, so 5 and then 1 still finds picker 1; "broken" has no "=", so the
    // walk ends there and the _BEID=0 behind it is never seen.
    const Case cases[] = {
        {"3DCharacter", "_Loc=1&_BEID=0", dancer},
        {"3DCharacter", "_Loc=1&_BEID=1", nullptr},
        {"3DCharacter", "_BEID=0", dancer},
        {"3DCharacter", "_BEID=00", dancer},  // decimal value, not text
        {"3DCharacter", "_BEID=0x", dancer},  // atoi stops at the first non-digit
        {"3DCharacter", "_Loc=1&broken&_BEID=0", nullptr},
        {"3DCharacter", "_Loc=0", nullptr},
        {"3DCharacter", "", nullptr},
        {"3DCharacter", nullptr, nullptr},
        {"ColorPicker", "_BEID=1&_Loc=1", picker1},
        {"ColorPicker", "_Loc=1&_BEID=5&_BEID=1", picker1},  // any matching pair
        {"colorpicker", "_BEID=0", nullptr},                 // type compared byte-wise
        {nullptr, "_BEID=0", nullptr},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the null rows get a printable
        // name for the trace.
        SCOPED_TRACE(std::string(c.type != nullptr ? c.type : "(null)") + " " +
                     (c.query != nullptr ? c.query : "(null)"));
        EXPECT_EQ(controls.FindCustomControl(c.type, "", c.query), c.found);
    }
}

TEST(CustomControlQuery, FindPicksByTypeAndBeidAndStopsAtAPairWithoutEquals) {
    // The controls live in the host's engine heap.
    EXPECT_EQ(support::RunWithEngineHeap([] { FindPicksControls(); }), 0);
}

// A picker whose triangle was placed as a 100 x 100 shape at (10, 20) draws it.
VexColorPickerCustomControl PlacedPicker() {
    VexColorPickerCustomControl picker(0);
    picker.PlaceTriangle(10.0f, 20.0f, 100.0f, 100.0f);
    return picker;
}

// The triangle is as wide as the shape and centred in its height. Corner 0 is the apex, 1 the
// right end of the base and 2 the left end; y grows downwards, so the apex has the smaller y.
TEST(ColorPicker, TrianglePlacementIsEquilateralApexUp) {
    const VexColorPickerCustomControl picker = PlacedPicker();
    // An equilateral triangle of side 100 is 86.6 high, which leaves 13.4 of the shape's height,
    // or about 6.70 above and below. The apex is then at y 26.70 and the base at y 113.30.
    const float margin = 0.5f * 100.0f * (1.0f - 0.5f * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(picker.GetCorner(0).x, 60.0f);
    EXPECT_FLOAT_EQ(picker.GetCorner(0).y, 20.0f + margin);
    EXPECT_FLOAT_EQ(picker.GetCorner(1).x, 110.0f);
    EXPECT_FLOAT_EQ(picker.GetCorner(1).y, 120.0f - margin);
    EXPECT_FLOAT_EQ(picker.GetCorner(2).x, 10.0f);
    EXPECT_FLOAT_EQ(picker.GetCorner(2).y, 120.0f - margin);
    const float side = picker.GetCorner(1).x - picker.GetCorner(2).x;
    const float dx = picker.GetCorner(0).x - picker.GetCorner(1).x;
    const float dy = picker.GetCorner(0).y - picker.GetCorner(1).y;
    // From apex to right corner the steps are 50 and 86.6, and the root of 2500 + 7500 is 100, the
    // length of the base.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), side, 1e-3f);
    // The corners are passed in the order 0, 1, 2, and the result must be above 0, not merely
    // different from it.
    EXPECT_GT(VexColorPickerCustomControl::GetDSTriangleArea(
                  picker.GetCorner(0), picker.GetCorner(1), picker.GetCorner(2)),
              0.0f);
}

// The corners are about A (45, 6.03), B (90, 83.97) and C (0, 83.97). Inside, the weights are the
// point's share of each corner; outside, the answer is false but the weights are still written,
// for the nearest point on the triangle's edge.
TEST(ColorPicker, PointsToWeights) {
    // A 90 x 90 shape; the points are whole pixels near the named places.
    VexColorPickerCustomControl picker(0);
    picker.PlaceTriangle(0.0f, 0.0f, 90.0f, 90.0f);
    const t2Vector a = picker.GetCorner(0);
    const t2Vector b = picker.GetCorner(1);
    const t2Vector c = picker.GetCorner(2);

    struct Case {
        const char* what;
        int x, y;
        bool inside;
        float wa, wb, wc;
        float tolerance;
    };
    const int cx = static_cast<int>(std::lround((a.x + b.x + c.x) / 3.0f));
    const int cy = static_cast<int>(std::lround((a.y + b.y + c.y) / 3.0f));
    const int bx = static_cast<int>(b.x);
    // Cutting 83.97 to 83 puts the pixel just above the base, so "middle of BC" counts as inside.
    // It is 0.97 of 77.94 away from the edge, which gives A a weight of about 0.012, within the
    // 0.02 allowed.
    const int by = static_cast<int>(b.y);
    const int mx = static_cast<int>((b.x + c.x) / 2.0f);  // on edge BC
    // Points in whole pixels miss the named places by up to a pixel, hence the 0.02. Where the
    // nearest point is a corner, the weights are clamped to exactly 0 and 1, so the tolerance can
    // be tiny.
    const Case cases[] = {
        {"near the centroid", cx, cy, true, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.02f},
        {"middle of BC", mx, by, true, 0.0f, 0.5f, 0.5f, 0.02f},
        {"beyond B, outside AB", bx + 30, by - 5, false, 0.0f, 1.0f, 0.0f, 1e-6f},
        {"far above A", static_cast<int>(a.x), -500, false, 1.0f, 0.0f, 0.0f, 1e-6f},
        {"below BC", mx, by + 40, false, 0.0f, 0.5f, 0.5f, 0.02f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // No valid weight is negative, so a component that was not written would show up.
        t3Vector weights(-1.0f, -1.0f, -1.0f);
        EXPECT_EQ(picker.GetBarycentricCoords(k.x, k.y, weights), k.inside);
        EXPECT_NEAR(weights.x, k.wa, k.tolerance);
        EXPECT_NEAR(weights.y, k.wb, k.tolerance);
        EXPECT_NEAR(weights.z, k.wc, k.tolerance);
    }
}

TEST(ColorPicker, PointOnEdgeABWeighsNothingForC) {
    // The corners are not whole numbers, so the pixel nearest the middle of
    // AB on the inside stands for the edge.
    VexColorPickerCustomControl picker(0);
    picker.PlaceTriangle(0.0f, 0.0f, 60.0f, 60.0f);
    const t2Vector a = picker.GetCorner(0);
    const t2Vector b = picker.GetCorner(1);
    // The middle of AB is close to (45, 30). The inside lies to the left of this edge and below
    // it, so x is rounded down and y up; rounding the other way could leave the triangle.
    const int x = static_cast<int>(std::floor((a.x + b.x) / 2.0f));
    const int y = static_cast<int>(std::ceil((a.y + b.y) / 2.0f));
    t3Vector weights(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(picker.GetBarycentricCoords(x, y, weights));
    EXPECT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-5f);
    EXPECT_NEAR(weights.x, 0.5f, 0.05f);
    EXPECT_NEAR(weights.y, 0.5f, 0.05f);
    // The pixel may lie slightly off the edge, so C is allowed a small weight instead of exactly
    // 0.
    EXPECT_LT(weights.z, 0.03f);
}

// GetVexCoords is the way back: the corners' sum weighted by x, y and z, cut to whole pixels.
// Equal halves of B and C give 0.5 * 110 + 0.5 * 10 = 60, on the base.
TEST(ColorPicker, WeightsToPointsAndDegenerateTriangles) {
    const VexColorPickerCustomControl picker = PlacedPicker();
    struct Case {
        t3Vector weights;
        int x, y;
    };
    const t2Vector a = picker.GetCorner(0);
    const t2Vector c = picker.GetCorner(2);
    const Case cases[] = {
        {t3Vector(1.0f, 0.0f, 0.0f), static_cast<int>(a.x), static_cast<int>(a.y)},
        {t3Vector(0.0f, 0.0f, 1.0f), static_cast<int>(c.x), static_cast<int>(c.y)},
        {t3Vector(0.0f, 0.5f, 0.5f), 60, static_cast<int>(c.y)},
    };
    for (const Case& k : cases) {
        int x = -1;
        int y = -1;
        picker.GetVexCoords(k.weights, x, y);
        EXPECT_EQ(x, k.x);
        EXPECT_EQ(y, k.y);
    }
    // Corner A's y is 26.69...: truncated, not rounded.
    EXPECT_EQ(static_cast<int>(a.y), 26);

    // Never drawn: all corners 0.
    VexColorPickerCustomControl fresh(1);
    t3Vector untouched(0.25f, 0.5f, 0.25f);
    EXPECT_FALSE(fresh.GetBarycentricCoords(0, 0, untouched));
    EXPECT_FLOAT_EQ(untouched.y, 0.5f);
    int x = -1;
    int y = -1;
    // This direction has no way to fail: any weights over corners at 0 add up to (0, 0), which
    // overwrites the -1 start values.
    fresh.GetVexCoords(t3Vector(0.2f, 0.3f, 0.5f), x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // A zero-width shape.
    VexColorPickerCustomControl flat(0);
    // With no width the corners lie on one vertical line, so the area is 0 again although the
    // corners are not all the same point.
    flat.PlaceTriangle(40.0f, 40.0f, 0.0f, 80.0f);
    EXPECT_FALSE(flat.GetBarycentricCoords(40, 60, untouched));
    EXPECT_FLOAT_EQ(untouched.y, 0.5f);
}

// The parameter is how far along p0 to p1 the point projects, so its distance from the line does
// not matter: (2.5, -7) gives 2.5 / 10 = 0.25. Points before p0 give 0 and points beyond p1 give
// 1.
TEST(ColorPicker, SegmentParameterIsClampedAndTreatsTinyLengthsAsZero) {
    const t2Vector p0(0.0f, 0.0f);
    const t2Vector p1(10.0f, 0.0f);
    struct Case {
        t2Vector p;
        float t;
    };
    const Case cases[] = {
        {t2Vector(5.0f, 3.0f), 0.5f},   {t2Vector(-4.0f, 1.0f), 0.0f},
        {t2Vector(14.0f, -2.0f), 1.0f}, {t2Vector(0.0f, 0.0f), 0.0f},
        {t2Vector(10.0f, 0.0f), 1.0f},  {t2Vector(0.0001f, 0.0f), 0.0f},
        {t2Vector(2.5f, -7.0f), 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VexColorPickerCustomControl::Get2DBarycentric(p0, p1, c.p), c.t)
            << c.p.x << "," << c.p.y;
    }
    // With both ends in one place the squared length is 0, so the answer has to come before the
    // division.
    EXPECT_FLOAT_EQ(VexColorPickerCustomControl::Get2DBarycentric(p0, p0, t2Vector(3.0f, 3.0f)),
                    0.0f);
}

TEST(ColorPicker, ShapeWithoutASolidFillLeavesTheRectangleAlone) {
    float rect[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // A null shape is refused before the rectangle is written, so the caller's old values stay.
    EXPECT_FALSE(VexColorPickerCustomControl::GetVexRectForShape(nullptr, t4Matrix{}, rect));
    EXPECT_FLOAT_EQ(rect[2], 3.0f);
}

TEST(UiCamera, ChangeScreenSelectsTheFirstMatchingPathElseDefault) {
    cVexCamera camera;
    struct Case {
        const char* path;
        e3DScreenInfo screen;
    };
    // The whole path is compared with case: the last part in small letters is enough to miss the
    // dressing room. Unknown, empty and null paths all fall back to the default screen.
    const Case cases[] = {
        {"screens/S04_DressingRoom/S04_DressingRoom", k3DScreenDressing},
        {"screens/A03_Upgrade/A03_Upgrade", k3DScreenUpgrade},
        {"screens/s06_main_menu/s06_main_menu", k3DScreenDefault},
        {"screens/S04_DressingRoom/s04_dressingroom", k3DScreenDefault},
        {"", k3DScreenDefault},
        {nullptr, k3DScreenDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        // Every case starts from the upgrade screen, so a default result shows that the call
        // really switched and did not just keep what was there.
        camera.Set3DScreenInfo(k3DScreenUpgrade);
        camera.ChangeScreen(c.path);
        EXPECT_EQ(camera.Get3DScreenInfo(), c.screen);
        EXPECT_EQ(camera.GetCurrentRotation(), 0.0f);
        EXPECT_EQ(camera.GetTargetRotation(), 0.0f);
    }
    // Relies on the last row being the null path, which has left the camera on the default screen.
    EXPECT_STREQ(camera.GetScreenInfo().name, "Default");
}

// A value beyond pi loses one full turn and a value below -pi gains one: pi + 0.05 becomes about
// -3.09, 8.0 becomes about 1.72, and 3.0 is inside and stays.
TEST(UiCamera, RotationWrapsOnceIntoMinusPiToPi) {
    struct Case {
        float in, out;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0.0f, 0.0f},
        {pi + 0.05f, pi + 0.05f - 2.0f * pi},
        {-pi - 0.05f, -pi - 0.05f + 2.0f * pi},
        {3.0f, 3.0f},
        {8.0f, 8.0f - 2.0f * pi},  // once only
    };
    for (const Case& c : cases) {
        // The function changes its argument in place, so it gets a copy of the constant table
        // value.
        float rotation = c.in;
        cVexCamera::ClampCharacterRotation(rotation);
        EXPECT_NEAR(rotation, c.out, 1e-5f) << c.in;
    }
}

TEST(UiCamera, ScreenLightFollowsTheCurrentScreen) {
    t3Vector direction(0.0f, 0.0f, 0.0f);
    float level = -1.0f;
    // ScreenLight is static and looks up the camera that exists at the moment. Before one is
    // constructed it has nothing to read and returns false.
    EXPECT_FALSE(cVexCamera::ScreenLight(direction, level)) << "no camera, no light";
    {
        // The inner block limits the camera's life, so that the check after it can see what
        // happens once the camera is destroyed.
        cVexCamera camera;
        camera.ChangeScreen("screens/S04_DressingRoom/S04_DressingRoom");
        ASSERT_TRUE(cVexCamera::ScreenLight(direction, level));
        EXPECT_FLOAT_EQ(direction.x, 98.576981f);
        EXPECT_FLOAT_EQ(direction.y, 123.03257f);
        EXPECT_FLOAT_EQ(direction.z, 212.927933f);
        // Lit in full: at level 0 her colours would draw black.
        EXPECT_FLOAT_EQ(level, 255.0f);
        camera.ChangeScreen("screens/A03_Upgrade/A03_Upgrade");
        ASSERT_TRUE(cVexCamera::ScreenLight(direction, level));
        EXPECT_FLOAT_EQ(direction.x, 98.0f);
        EXPECT_FLOAT_EQ(level, 255.0f);
        // An unknown path is no failure here: the camera goes to the default screen, and that
        // screen's light is returned.
        camera.ChangeScreen("nowhere");
        ASSERT_TRUE(cVexCamera::ScreenLight(direction, level));
        EXPECT_FLOAT_EQ(direction.x, 101.310738f);
        EXPECT_FLOAT_EQ(level, 255.0f);
    }
    // The camera withdrew itself when the block ended. If it did not, this call would read a
    // destroyed object.
    EXPECT_FALSE(cVexCamera::ScreenLight(direction, level));
}

TEST(UiCamera, UpdatePlacesTheCameraAndEasesOnlyAfterARender) {
    cVexCamera camera;
    camera.ChangeScreen("screens/S04_DressingRoom/S04_DressingRoom");
    // Scale and height have to be set before the update, which combines them with the values of
    // the screen's table.
    camera.SetCharacterScale(0.5f);
    camera.SetPointOfInterestHeight(155.0f);
    camera.UpdateWithInput(nullptr);
    const cVexCamera::tScreenInfo& dressing = camera.GetScreenInfo();
    // The scale applies to the sideways distance but not to z, which comes straight from the
    // table.
    EXPECT_FLOAT_EQ(camera.GetCameraPosition().x, 0.5f * dressing.xDistance);
    EXPECT_FLOAT_EQ(camera.GetCameraPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetCameraPosition().z, dressing.zDistance);
    EXPECT_FLOAT_EQ(camera.GetPointOfInterest().y, dressing.pointOfInterest.y);
    // 0.5 * 155 = 77.5 is added to the table's z, so the camera looks at a point that follows her
    // height; y is taken unchanged.
    EXPECT_FLOAT_EQ(camera.GetPointOfInterest().z, dressing.pointOfInterest.z + 77.5f);
    // No render since: the field of view keeps its start value.
    EXPECT_FLOAT_EQ(camera.GetCameraFOV(), 1.570796f);
    // Render marks that a frame was drawn, and the next update uses the mark for one step of 5
    // percent towards the screen's field of view, then clears it.
    camera.Render();
    camera.UpdateWithInput(nullptr);
    EXPECT_FLOAT_EQ(camera.GetCameraFOV(), 0.95f * 1.570796f + 0.05f * dressing.fieldOfView);
    // The flag was cleared by that update.
    camera.UpdateWithInput(nullptr);
    // Same value as before: a second update without a Render between them takes no step, so the
    // easing follows the frames drawn and not the number of updates.
    EXPECT_FLOAT_EQ(camera.GetCameraFOV(), 0.95f * 1.570796f + 0.05f * dressing.fieldOfView);
}

}  // namespace
