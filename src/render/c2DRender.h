#pragma once

// Screen rectangles drawn as four-vertex strips with the caller's texture
// and draw state.

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"

struct tRect;

class c2DRender {
public:
    void drawRect(const t2Vector& p0, const t2Vector& p1, const tARGB& colour, float z);
    // Turned by `angle` radians about corner `pivot` (0 top left, 1 top
    // right, 2 bottom left, 3 bottom right; any other value turns about 0).
    void drawRect(const tRect& rect, const tRect& uv, const tARGB& colour, float z, float angle,
                  int pivot);
};

// 640 sines at 512 steps per turn; cosine of index i is entry i + 128.
class cSinCosTable {
public:
    static constexpr int kEntries = 640;
    cSinCosTable();
    float operator[](int index) const { return mTable[index]; }
    float Sin(int index) const { return mTable[index & 511]; }
    float Cos(int index) const { return mTable[(index & 511) + 128]; }

    static cSinCosTable gSinCosTable;

private:
    float mTable[kEntries];
};
