#include "gx/clipper.h"

#include <algorithm>

namespace gx {

namespace {

// Signed distance of a vertex to plane p (inside when ≥ 0).
float Distance(const ClipVertex& v, int plane) {
    const float* c = v.clip;
    switch (plane) {
        case 0:
            return c[2] + c[3];  // near: z ≥ -w
        case 1:
            return -c[2];  // far: z ≤ 0
        case 2:
            return c[3] - kMinW;
        case 3:
            return kGuardBand * c[3] - c[0];
        case 4:
            return kGuardBand * c[3] + c[0];
        case 5:
            return kGuardBand * c[3] - c[1];
        default:
            return kGuardBand * c[3] + c[1];
    }
}

ClipVertex Mix(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex out;
    for (int i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 4; ++i)
            out.colour[c][i] = a.colour[c][i] + (b.colour[c][i] - a.colour[c][i]) * t;
    }
    for (int g = 0; g < 8; ++g) {
        for (int i = 0; i < 3; ++i) {
            out.texCoord[g][i] = a.texCoord[g][i] + (b.texCoord[g][i] - a.texCoord[g][i]) * t;
        }
    }
    return out;
}

}  // namespace

bool PointVisible(const ClipVertex& v) {
    // Distance's planes written out: the same values, without the switch.
    const float* c = v.clip;
    const float band = kGuardBand * c[3];
    return c[2] + c[3] >= 0.0f && -c[2] >= 0.0f && c[3] - kMinW >= 0.0f && band - c[0] >= 0.0f &&
           band + c[0] >= 0.0f && band - c[1] >= 0.0f && band + c[1] >= 0.0f;
}

const ClipVertex* ClipPolygon(const ClipVertex* polygon, size_t& count, ClipBuffers& buffers) {
    // The planes every vertex is inside leave the polygon as it is, so the
    // clipping starts at the first plane some vertex is outside; when every
    // vertex is outside that one, nothing is left (most clipped triangles
    // are wholly off screen). Either way the result is what clipping plane
    // by plane gives.
    int first = 0;
    for (; first < kClipPlanes; ++first) {
        size_t inside = 0;
        for (size_t i = 0; i < count; ++i) {
            inside += Distance(polygon[i], first) >= 0.0f ? 1 : 0;
        }
        if (inside == 0) {
            count = 0;
            return polygon;
        }
        if (inside != count) {
            break;
        }
    }
    if (first == kClipPlanes) {
        return polygon;
    }
    const ClipVertex* current = polygon;
    size_t size = count;
    int target = 0;
    for (int plane = first; plane < kClipPlanes && size != 0; ++plane) {
        ClipVertex* next = buffers.polygon[target];
        size_t made = 0;
        for (size_t i = 0; i < size; ++i) {
            const ClipVertex& a = current[i];
            const ClipVertex& b = current[i + 1 == size ? 0 : i + 1];
            float da = Distance(a, plane);
            float db = Distance(b, plane);
            bool aIn = da >= 0.0f;
            bool bIn = db >= 0.0f;
            if (aIn)
                next[made++] = a;
            if (aIn != bIn && da != db) {
                next[made++] = Mix(a, b, da / (da - db));
            }
        }
        current = next;
        size = made;
        target ^= 1;
    }
    count = size < 3 ? 0 : size;
    return current;
}

bool ClipSegment(ClipVertex& a, ClipVertex& b) {
    for (int plane = 0; plane < 7; ++plane) {
        float da = Distance(a, plane);
        float db = Distance(b, plane);
        if (!(da >= 0.0f) && !(db >= 0.0f))
            return false;
        if (!(da >= 0.0f)) {
            a = Mix(a, b, da / (da - db));
        } else if (!(db >= 0.0f)) {
            b = Mix(b, a, db / (db - da));
        }
    }
    return true;
}

[[gnu::noinline]] ScreenVertex ToScreenCalled(const GpuState& s, const ClipVertex& v) {
    return ToScreen(s, v);
}

}  // namespace gx
