/*
 * Builds screen rectangles as four vertices in strip order (top left, top right, bottom left,
 * bottom right) and passes them to RenderTriStrip. The second drawRect can also turn the corners
 * about one of them before drawing. The sine table at the end is filled once, when its static
 * object is constructed, and is not used by the rectangles.
 */
#include "render/c2DRender.h"

#include <cmath>

#include "render/ImmediateTypes.h"
#include "render/ngc_graphics_man.h"

namespace {

uint32_t ScaledByte(float scale, float component) {
    const float v = scale * component;
    // Written as a negated test so that NaN also becomes 0; the cast below then sees only values
    // between 0 and 255. A component of 0.5 at scale 255 gives 127.
    if (!(v > 0.0f)) {
        return 0;
    }
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

void Fill(tVkVertex& v, float x, float y, float z, float u, float t, const uint32_t colour[4]) {
    v.pos = t4Vector(x, y, z, 1.0f);
    v.uv[0] = u;
    v.uv[1] = t;
    v.uv[2] = 0.0f;
    v.uv[3] = 0.0f;
    for (int c = 0; c < 4; ++c) {
        v.colour[c] = colour[c];
    }
}

}  // namespace

void c2DRender::drawRect(const t2Vector& p0, const t2Vector& p1, const tARGB& colour, float z) {
    const uint32_t rgba[4] = {ScaledByte(255.0f, colour.r), ScaledByte(255.0f, colour.g),
                              ScaledByte(255.0f, colour.b), ScaledByte(255.0f, colour.a)};
    tVkVertex v[4];
    Fill(v[0], p0.x, p0.y, z, 0.0f, 0.0f, rgba);
    Fill(v[1], p1.x, p0.y, z, 1.0f, 0.0f, rgba);
    Fill(v[2], p0.x, p1.y, z, 0.0f, 1.0f, rgba);
    Fill(v[3], p1.x, p1.y, z, 1.0f, 1.0f, rgba);
    TheGraphicsMan->RenderTriStrip(4, v, false, false);
}

void c2DRender::drawRect(const tRect& rect, const tRect& uv, const tARGB& colour, float z,
                         float angle, int pivot) {
    // Alpha is scaled by 128 here but by 255 in the other overload, so an alpha of 1.0 gives 128.
    const uint32_t rgba[4] = {ScaledByte(255.0f, colour.r), ScaledByte(255.0f, colour.g),
                              ScaledByte(255.0f, colour.b), ScaledByte(128.0f, colour.a)};
    const float xs[4] = {rect.x, rect.x + rect.w, rect.x, rect.x + rect.w};
    const float ys[4] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h};
    const float us[4] = {uv.x, uv.x + uv.w, uv.x, uv.x + uv.w};
    const float ts[4] = {uv.y, uv.y, uv.y + uv.h, uv.y + uv.h};
    tVkVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Fill(v[i], xs[i], ys[i], z, us[i], ts[i], rgba);
    }
    if (angle != 0.0f) {
        // A pivot outside the four corners turns about the top left one.
        const int p = pivot >= 0 && pivot <= 3 ? pivot : 0;
        const float px = xs[p];
        const float py = ys[p];
        // q = (0, 0, sin(a/2), cos(a/2)); v' = v + 2w (q × v) + 2 q × (q × v).
        const float qz = std::sin(0.5f * angle);
        const float qw = std::cos(0.5f * angle);
        for (tVkVertex& vertex : v) {
            // The turn is worked out relative to the pivot and added back after. For a quarter
            // turn, offset (1, 0) becomes (0, 1).
            const float x = vertex.pos.x - px;
            const float y = vertex.pos.y - py;
            const float tx = -qz * y;
            const float ty = qz * x;
            const float rx = x + 2.0f * qw * tx + 2.0f * (-qz * ty);
            const float ry = y + 2.0f * qw * ty + 2.0f * (qz * tx);
            vertex.pos.x = px + rx;
            vertex.pos.y = py + ry;
        }
    }
    TheGraphicsMan->RenderTriStrip(4, v, false, false);
}

namespace {

float TableSine(float x) {
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kPi = 3.1415927f;
    constexpr float kThreeHalfPi = 4.712389f;
    constexpr float kTwoPi = 6.2831850f;
    // Unlike a general sine this does no reduction: the magnitude must already lie within one
    // turn, as the table constructor ensures.
    float a = std::fabs(x);
    float sign = 1.0f;
    if (a <= kHalfPi) {
    } else if (a <= kPi) {
        a = kPi - a;
    } else if (a < kThreeHalfPi) {
        a = a - kPi;
        sign = -1.0f;
    } else {
        a = kTwoPi - a;
        sign = -1.0f;
    }
    float s = sign * a * (1.0f - a * a * (0.16605f - 0.00761f * a * a));
    if (x < 0.0f) {
        s = -s;
    }
    return s;
}

}  // namespace

cSinCosTable::cSinCosTable() {
    constexpr float kTwoPi = 6.2831850f;
    // Entries 512 to 639 repeat 0 to 127, so Cos can add 128 to a masked index without wrapping:
    // index 511 reads entry 639, the last one.
    for (int i = 0; i < kEntries; ++i) {
        // In double the product and the reduction are exact, so the extra
        // quarter turn repeats the first one bit for bit.
        const auto x = static_cast<float>(
            std::fmod(static_cast<double>(kTwoPi) * i / 512.0, static_cast<double>(kTwoPi)));
        mTable[i] = TableSine(x);
    }
}

cSinCosTable cSinCosTable::gSinCosTable;
