#pragma once

// The colour-picker triangle of the character-customisation screens: three
// corner colours blended across a triangle drawn in the movie shape's
// bounding rectangle. The corners of the last drawn triangle turn a pointer
// position into barycentric weights and weights back into a position.

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "ui/frontend/cVexCustomControl.h"

class VexColorPickerCustomControl final : public cVexCustomControl {
public:
    static constexpr const char* kTypeName = "ColorPicker";
    // Below this a length counts as zero.
    static constexpr float kZeroLength = 0.00025f;

    explicit VexColorPickerCustomControl(int32_t id);

    const char* GetTypeName() const override { return kTypeName; }
    bool MatchControl(const char* type, const char* instance, const char* query) override;
    void Render(cVexShape* shape, const t4Matrix& matrix, float depth, tARGB& scale,
                tARGB& translate) override;

    // Colours of corners A, B and C.
    void SetColors(const tRGB& a, const tRGB& b, const tRGB& c);
    // Places the triangle in `rect` (x, y, width, height): apex A at the top
    // middle, B bottom right, C bottom left; what Render does before drawing.
    void PlaceTriangle(float x, float y, float width, float height);
    // The bounding rectangle under `matrix` of the shape's first unit; false
    // (rectangle untouched) when that unit is not a solid fill with a strip.
    static bool GetVexRectForShape(cVexShape* shape, const t4Matrix& matrix, float (&rect)[4]);

    // UI point to weights of A, B, C; true inside the triangle or on an
    // edge. Outside, the weights are those of the nearest point of the
    // first edge the point lies beyond; a degenerate triangle leaves the
    // weights untouched and answers false.
    bool GetBarycentricCoords(int x, int y, t3Vector& weights) const;
    // Weights to a UI point, truncated toward zero.
    void GetVexCoords(const t3Vector& weights, int& x, int& y) const;

    // Twice the signed area of a, b, c (positive for A, B, C as drawn).
    static float GetDSTriangleArea(const t2Vector& a, const t2Vector& b, const t2Vector& c);
    // The clamped parameter of p's projection onto the segment p0 to p1.
    static float Get2DBarycentric(const t2Vector& p0, const t2Vector& p1, const t2Vector& p);

    int32_t GetId() const { return mId; }
    const t2Vector& GetCorner(int index) const { return mCorners[index]; }
    const float (&GetShapeRect() const)[4] { return mShapeRect; }

private:
    int32_t mId;
    tRGB mColours[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float mShapeRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    t2Vector mCorners[3] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
};
