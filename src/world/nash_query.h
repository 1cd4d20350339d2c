#pragma once

// The overlap walk over the loose cells, with its callbacks as template
// parameters so that no cell costs a call through a pointer. A partial
// callback sees cells that only partly overlap the box; an inside callback
// sees whole subtrees that lie within it, without their cells being tested.

#include "world/nash.h"

namespace nash {

inline CellKey ChildKey(const CellKey& key, int index) {
    return CellKey{2 * key.x + (index >> 2), 2 * key.y + ((index >> 1) & 1),
                   2 * key.z + (index & 1), key.level - 1};
}

// Parents before children, children in index order.
template <typename Inside>
void Cell::descend(const Inside& inside) const {
    inside(*this);
    for (const Cell* child : m_children) {
        if (child != nullptr) {
            child->descend(inside);
        }
    }
}

namespace privy {

struct QueryHelper {
    // The partial walk below a cell. Below the root both tests are strict: a
    // child whose loose bounds only touch the box is not visited.
    template <typename Partial, typename Inside, typename Box>
    static void helpX(const Partial& partial, const Inside& inside, const Box& box,
                      const Cell& cell, const CellKey& key) {
        partial(cell);
        if (key.level <= kMinLevel) {
            return;
        }
        const int32_t coords[3] = {key.x, key.y, key.z};
        const float mins[3] = {box.min.x, box.min.y, box.min.z};
        const float maxs[3] = {box.max.x, box.max.y, box.max.z};
        bool overlaps[3][2];
        bool within[3][2];
        for (int axis = 0; axis < 3; ++axis) {
            for (int half = 0; half < 2; ++half) {
                float lo;
                float hi;
                LooseBounds(2 * coords[axis] + half, key.level - 1, lo, hi);
                overlaps[axis][half] = mins[axis] < hi && lo < maxs[axis];
                within[axis][half] = mins[axis] < lo && hi < maxs[axis];
            }
            // A whole level is rejected at once when an axis has no half.
            if (!overlaps[axis][0] && !overlaps[axis][1]) {
                return;
            }
        }
        // Each step of this order changes one coordinate.
        static constexpr int kOrder[8] = {0, 1, 3, 2, 6, 7, 5, 4};
        for (const int index : kOrder) {
            const Cell* child = cell.m_children[index];
            const int dx = index >> 2;
            const int dy = (index >> 1) & 1;
            const int dz = index & 1;
            if (child == nullptr || !overlaps[0][dx] || !overlaps[1][dy] || !overlaps[2][dz]) {
                continue;
            }
            if (within[0][dx] && within[1][dy] && within[2][dz]) {
                child->descend(inside);
            } else {
                helpX(partial, inside, box, *child, ChildKey(key, index));
            }
        }
    }
};

}  // namespace privy

// Classifies an octant's root and starts the walk; at the root, touching
// counts as overlapping.
template <typename Partial, typename Inside, typename Box>
void Cell::query(const Partial& partial, const Inside& inside, const Box& box,
                 const CellKey& key) const {
    switch (key.proximitytest(box)) {
        case 0:
            descend(inside);
            break;
        case 2:
            privy::QueryHelper::helpX(partial, inside, box, *this, key);
            break;
        default:
            break;
    }
}

// The eight octants in index order.
template <typename Partial, typename Inside, typename Box>
void Nash::query(const Partial& partial, const Inside& inside, const Box& box) const {
    for (const Octant& octant : m_octants) {
        if (octant.m_root != nullptr) {
            octant.m_root->query(partial, inside, box, octant.m_key);
        }
    }
}

}  // namespace nash
