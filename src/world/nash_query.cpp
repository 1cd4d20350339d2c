#include "world/nash_query.h"

namespace nash {

namespace {

void KeyBounds(const CellKey& key, float lo[3], float hi[3]) {
    LooseBounds(key.x, key.level, lo[0], hi[0]);
    LooseBounds(key.y, key.level, lo[1], hi[1]);
    LooseBounds(key.z, key.level, lo[2], hi[2]);
}

}  // namespace

int CellKey::proximitytest(const tBoundBox& box) const {
    float lo[3];
    float hi[3];
    KeyBounds(*this, lo, hi);
    const float mins[3] = {box.min.x, box.min.y, box.min.z};
    const float maxs[3] = {box.max.x, box.max.y, box.max.z};
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (maxs[axis] < lo[axis] || mins[axis] > hi[axis]) {
            return 1;
        }
        inside = inside && mins[axis] <= lo[axis] && hi[axis] <= maxs[axis];
    }
    return inside ? 0 : 2;
}

bool CellKey::iscrossingbox(const tBoundBox& box) const {
    return proximitytest(box) != 1;
}

}  // namespace nash
