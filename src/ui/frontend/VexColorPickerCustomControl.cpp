/*
 * Draws a triangle blended from three corner colours over a movie shape and converts between
 * points and barycentric weights on it. Render measures the shape, has PlaceTriangle set the
 * corners, then submits one three-vertex strip. The corners stay in mCorners, which
 * GetBarycentricCoords and GetVexCoords read, so both answer for the triangle placed last. Before
 * the first placement all corners are zero and GetBarycentricCoords returns false.
 */
#include "ui/frontend/VexColorPickerCustomControl.h"

#include <algorithm>
#include <cmath>

#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "render/ngc_graphics_man.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexRenderingIntegration.h"

namespace {

constexpr int32_t kPickerVectorUnitKind = 1;

// Lengths under kZeroLength come back as exactly 0, so Get2DBarycentric can compare with 0.0f and
// never divides by a tiny edge length.
float Length(const t2Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > -VexColorPickerCustomControl::kZeroLength &&
                   length < VexColorPickerCustomControl::kZeroLength
               ? 0.0f
               : length;
}

float Dot(const t2Vector& a, const t2Vector& b) {
    return a.x * b.x + a.y * b.y;
}

// A transformed colour component as a byte; a transform that leaves 0..1
// is clamped rather than wrapped.
uint32_t ComponentByte(float colour, float scale, float translate) {
    // Clamping comes before the cast because converting a negative float to an unsigned type is
    // undefined. The cast truncates: 0.5 gives 127.5 and so 127.
    const float value = (colour * scale + translate) * 255.0f;
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

VexColorPickerCustomControl::VexColorPickerCustomControl(int32_t id) : mId(id) {}

// Only the query and this control's id decide the match; type and instance names are ignored.
bool VexColorPickerCustomControl::MatchControl(const char*, const char*, const char* query) {
    return MatchesId(query, mId);
}

void VexColorPickerCustomControl::SetColors(const tRGB& a, const tRGB& b, const tRGB& c) {
    mColours[0] = a;
    mColours[1] = b;
    mColours[2] = c;
}

bool VexColorPickerCustomControl::GetVexRectForShape(cVexShape* shape, const t4Matrix& matrix,
                                                     float (&rect)[4]) {
    if (shape == nullptr || shape->mUnitCount < 1 || shape->mUnits == nullptr ||
        shape->mUnits[0] == nullptr || shape->mUnits[0]->mKind != kPickerVectorUnitKind) {
        return false;
    }
    // The kind test above is what makes this downcast valid, so it has to stay ahead of it.
    const auto* unit = static_cast<const cVexVectorUnit*>(shape->mUnits[0]);
    if (unit->StripCount() < 1 || unit->GetStrip(0).count < 1) {
        return false;
    }
    const tVexRect bounds = unit->GetBoundingRect(matrix);
    rect[0] = bounds.x;
    rect[1] = bounds.y;
    rect[2] = bounds.width;
    rect[3] = bounds.height;
    return true;
}

void VexColorPickerCustomControl::PlaceTriangle(float x, float y, float width, float height) {
    mShapeRect[0] = x;
    mShapeRect[1] = y;
    mShapeRect[2] = width;
    mShapeRect[3] = height;
    // An equilateral triangle of side `width` is about 0.866 * width high; the margin is half of
    // what that leaves of a square. A 100 by 100 rectangle gets 6.7 above and below a triangle
    // 86.6 high. Only the width enters, so other proportions give a triangle that is not
    // equilateral.
    const float margin = 0.5f * width * (1.0f - 0.5f * std::sqrt(3.0f));
    mCorners[0] = t2Vector(x + width / 2.0f, y + margin);
    mCorners[1] = t2Vector(x + width, y + height - margin);
    mCorners[2] = t2Vector(x, y + height - margin);
}

void VexColorPickerCustomControl::Render(cVexShape* shape, const t4Matrix& matrix, float depth,
                                         tARGB& scale, tARGB& translate) {
    float rect[4];
    if (!GetVexRectForShape(shape, matrix, rect)) {
        return;
    }
    // Placed before the graphics check, so the corners follow the shape even when nothing can be
    // drawn.
    PlaceTriangle(rect[0], rect[1], rect[2], rect[3]);
    if (TheGraphicsMan == nullptr || TheGraphicsMan->CurrentDrawState() == nullptr) {
        return;
    }
    tVkVertex vertices[3];
    for (int i = 0; i < 3; ++i) {
        tVkVertex& v = vertices[i];
        v.uv[0] = 0.0f;
        v.uv[1] = 0.0f;
        v.uv[2] = 1.0f;
        v.uv[3] = 0.0f;
        v.pos = t4Vector(mCorners[i].x, mCorners[i].y, depth, 1.0f);
        v.colour[0] = ComponentByte(mColours[i].r, scale.r, translate.r);
        v.colour[1] = ComponentByte(mColours[i].g, scale.g, translate.g);
        v.colour[2] = ComponentByte(mColours[i].b, scale.b, translate.b);
        // The corner colours carry no alpha; starting from 1 leaves opacity to the movie's colour
        // transform alone.
        v.colour[3] = ComponentByte(1.0f, scale.a, translate.a);
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    // The pushed state is overwritten with the defaults, so settings left by earlier drawing do
    // not affect the triangle, and the matching pop brings them back. An early return in between
    // would need its own pop.
    man.PushDrawState();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    DS_SET(*man.CurrentDrawState(), 2, LAYER, cVexRenderingIntegration::kUiLayer);
    cVexRenderingIntegration::IncrementDrawOrder();
    man.SetTexture(-1, 0);
    man.RenderTriStrip(3, vertices, true, false);
    cVexRenderingIntegration::IncrementDrawOrder();
    man.PopDrawState();
}

float VexColorPickerCustomControl::GetDSTriangleArea(const t2Vector& a, const t2Vector& b,
                                                     const t2Vector& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

float VexColorPickerCustomControl::Get2DBarycentric(const t2Vector& p0, const t2Vector& p1,
                                                    const t2Vector& p) {
    const t2Vector e(p1.x - p0.x, p1.y - p0.y);
    const t2Vector f(p.x - p0.x, p.y - p0.y);
    const t2Vector g(p.x - p1.x, p.y - p1.y);
    const float lengthE = Length(e);
    if (lengthE == 0.0f || Length(f) == 0.0f) {
        return 0.0f;
    }
    if (Length(g) == 0.0f) {
        return 1.0f;
    }
    // From here the segment has a usable length. A projection before p0 gives 0, one past p1 gives
    // 1, and otherwise the result is ef divided by the squared length. For p0 (0,0), p1 (10,0) and
    // p (4,3), ef is 40 and the result 0.4.
    const float ef = Dot(e, f);
    if (ef <= 0.0f) {
        return 0.0f;
    }
    if (Dot(e, g) >= 0.0f) {
        return 1.0f;
    }
    return ef / lengthE / lengthE;
}

bool VexColorPickerCustomControl::GetBarycentricCoords(int x, int y, t3Vector& weights) const {
    const t2Vector p(static_cast<float>(x), static_cast<float>(y));
    const t2Vector& a = mCorners[0];
    const t2Vector& b = mCorners[1];
    const t2Vector& c = mCorners[2];
    const float area = GetDSTriangleArea(a, b, c);
    // Written as a negated comparison so that a NaN area is refused along with zero and negative
    // ones.
    if (!(area > 0.0f)) {
        return false;
    }
    // Each sub-area belongs to the corner opposite its edge: at corner A, areaBC equals the whole
    // area and the weights are (1, 0, 0). The three add up to `area`, so the weights add up to 1.
    const float areaAB = GetDSTriangleArea(p, a, b);
    const float areaBC = GetDSTriangleArea(p, b, c);
    const float areaCA = GetDSTriangleArea(p, c, a);
    if (areaAB >= 0.0f && areaBC >= 0.0f && areaCA >= 0.0f) {
        weights = t3Vector(areaBC / area, areaCA / area, areaAB / area);
        return true;
    }
    // Edges are tried in the order AB, BC, CA, so a point beyond two of them is projected onto the
    // earlier one. Get2DBarycentric returns the share of the edge's second corner, which for CA is
    // A.
    if (areaAB <= 0.0f) {
        const float t = Get2DBarycentric(a, b, p);
        weights = t3Vector(1.0f - t, t, 0.0f);
    } else if (areaBC <= 0.0f) {
        const float t = Get2DBarycentric(b, c, p);
        weights = t3Vector(0.0f, 1.0f - t, t);
    } else {
        const float t = Get2DBarycentric(c, a, p);
        weights = t3Vector(t, 0.0f, 1.0f - t);
    }
    return false;
}

void VexColorPickerCustomControl::GetVexCoords(const t3Vector& weights, int& x, int& y) const {
    // The weights are used as given; a sum other than 1 scales the point relative to the origin.
    const float fx =
        weights.x * mCorners[0].x + weights.y * mCorners[1].x + weights.z * mCorners[2].x;
    const float fy =
        weights.x * mCorners[0].y + weights.y * mCorners[1].y + weights.z * mCorners[2].y;
    // Truncation toward zero; a point far outside the screen saturates.
    x = static_cast<int>(std::clamp(fx, -2147483520.0f, 2147483520.0f));
    // 2147483520 is the largest float below 2^31. INT32_MAX would round up to 2^31 as a float, and
    // the cast would overflow.
    y = static_cast<int>(std::clamp(fy, -2147483520.0f, 2147483520.0f));
}
