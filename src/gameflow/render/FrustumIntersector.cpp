/*
 * Walks the spatial hash depth first, sorts its cells by how the view sees them, then fills the
 * model, animated and halo lists from those cells. PerformFrustumCulling resets the counts, starts
 * a FrustumCallback at each octant root present and runs the Add methods once the cells are
 * listed. A callback narrows the work of its children: a curtain that cannot hide the cell leaves
 * the mask, and a cell wholly in view spares them the frustum test. The view must be set up in the
 * renderer beforehand, since its net matrix is read at the start.
 */
#include "gameflow/render/FrustumIntersector.h"

#include "gameflow/render/cOcclusionMan.h"
#include "gameflow/render/game_renderer.h"
#include "world/cOverlapList.h"
#include "world/nash_query.h"
#include "world/stream/cHullMan.h"
#include "world/world_records.h"

namespace {

// All three bits must be set for an instance to be drawn; one or two of them are not enough.
constexpr uint32_t kDrawFlags = 0x7;
// Children nearest the first corner first, each step changing one axis.
constexpr int kChildOrder[8] = {0, 4, 6, 2, 3, 7, 5, 1};

// Two to the power of the level, negative levels included: level 3 gives 8, level 0 gives 1 and
// level -2 gives 0.25.
float CellSize(int32_t level) {
    float s = 1.0f;
    for (int32_t i = 0; i < level; ++i) {
        s *= 2.0f;
    }
    for (int32_t i = 0; i > level; --i) {
        s *= 0.5f;
    }
    return s;
}

// Boxes that only touch count as overlapping, so an instance on the border goes on to the finer
// test.
bool BoxOverlap(const tBoundBox& a, const tBoundBox& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

template <typename Record>
Record* RecordOf(nash::Node* node) {
    // No conversion takes place: the node must be the start of a Record, so the caller has to pick
    // the type that belongs to the list it walks.
    return reinterpret_cast<Record*>(node);
}

// Each instance of the listed cells, with its cell's occluder mask.
template <typename Visit>
void ForEachInstance(const CellClipT* cells, int count, const Visit& visit) {
    for (int c = 0; c < count; ++c) {
        for (nash::Node* node = cells[c].cell->m_lists[nash::kNashInstance]; node != nullptr;
             node = node->m_next) {
            visit(RecordOf<tInstanceRecord>(node), cells[c].mask);
        }
    }
}

// kClear means the curtain hides nothing of the cell, kPartial that it may hide some of it,
// kHidden that the whole sphere lies behind it.
enum eOccluderResult { kClear, kPartial, kHidden };

// A cell's sphere against one curtain's five planes.
eOccluderResult TestCellSphere(const tVisCurtain& curtain, const t4Vector& centre, float radius) {
    bool partial = false;
    const t4Vector* planes[5] = {&curtain.m_front, &curtain.m_sides[0], &curtain.m_sides[1],
                                 &curtain.m_sides[2], &curtain.m_sides[3]};
    for (const t4Vector* plane : planes) {
        const float d = PlaneDistance(*plane, centre);
        // The hidden region is the positive side of all five planes, so one plane with the sphere
        // wholly on its negative side settles the matter. With radius 2, a distance of -3 gives
        // kClear, 1 marks the cell partial, and 2 or more on every plane gives kHidden.
        if (d <= -radius) {
            return kClear;
        }
        if (d < radius) {
            partial = true;
        }
    }
    return partial ? kPartial : kHidden;
}

// A box with corners on both sides of the eye's plane (clip w above and at
// or below 0) cannot be judged by the corners' shared outcodes: corners
// behind the eye flip their tests, and a cell around the eye would be taken
// for one outside the view. Such a box counts as crossing.
int32_t ClipBox(const t4Vector& min, const t4Vector& max, const t4Matrix& net) {
    const int32_t clip = GameRenderer().ClipBoundBox(min, max, net);
    // Only the answer 1, outside, is checked again; 0 (inside) and 2 (crossing) stand as they are.
    if (clip != 1) {
        return clip;
    }
    bool ahead = false;
    bool behind = false;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner number pick max or min per axis: corner 5 is max x, min
        // y, max z.
        const float x = (corner & 1) != 0 ? max.x : min.x;
        const float y = (corner & 2) != 0 ? max.y : min.y;
        const float z = (corner & 4) != 0 ? max.z : min.z;
        const float w = x * net.m[0][3] + y * net.m[1][3] + z * net.m[2][3] + net.m[3][3];
        ahead = ahead || w > 0.0f;
        behind = behind || w <= 0.0f;
    }
    return ahead && behind ? 2 : 1;
}

}  // namespace

template <typename T, int N>
bool FrustumIntersector::Append(T (&list)[N], int32_t& count, const T& item) {
    // A full list refuses the item and counts it. The callers ignore the result, so a pass goes on
    // and its other lists still fill.
    if (count >= N) {
        ++m_dropped;
        return false;
    }
    list[count++] = item;
    return true;
}

void FrustumIntersector::PerformFrustumCulling(const nash::Nash* hash, cOcclusionMan* occlusion,
                                               tBoundBox* frustumBox, cWorld* world, int view) {
    m_occlusion = occlusion;
    // The box is kept by pointer and read again in AddInstanceCrossing, so it must outlive the
    // pass.
    m_frustumBox = frustumBox;
    m_world = world;
    m_view = view;
    m_numInsideCells = 0;
    m_numCrossingCells = 0;
    m_numModelsInside = 0;
    m_numModelsCrossing = 0;
    m_numAnimated = 0;
    m_numHalos = 0;
    m_dropped = 0;
    m_netMatrix = GameRenderer().NetMatrix();
    // Returning only after the counts are reset makes a pass without a hash or box an empty result
    // instead of leaving the last view's lists.
    if (hash == nullptr || frustumBox == nullptr) {
        return;
    }
    uint32_t mask = 0;
    if (occlusion != nullptr) {
        // The curtains are updated for this view before the mask is read; a mask of 0 switches off
        // every curtain test below.
        occlusion->updateView(frustumBox);
        mask = occlusion->activeMask();
    }
    // The roots have no parent known to be in view, so each takes the frustum test itself.
    const FrustumCallback root(this, occlusion, mask, false);
    for (int i = 0; i < 8; ++i) {
        const nash::Octant& octant = hash->octant(i);
        if (octant.m_root != nullptr) {
            root(*octant.m_root, octant.m_key);
        }
    }
    // The cell lists are complete by now. Crossing cells come second and may still add to the
    // inside model list.
    AddAllInstancesInside(m_insideCells, m_numInsideCells);
    AddAllTypedInside(m_insideCells, m_numInsideCells);
    AddAllInstancesCrossing(m_crossingCells, m_numCrossingCells);
    AddAllTypedCrossing(m_crossingCells, m_numCrossingCells);
}

void FrustumCallback::operator()(const nash::Cell& cell, const nash::CellKey& key) const {
    FrustumIntersector& out = *m_intersector;
    const float s = CellSize(key.level);
    const auto x = static_cast<float>(key.x);
    const auto y = static_cast<float>(key.y);
    const auto z = static_cast<float>(key.z);
    constexpr float kLoose = FrustumIntersector::kLoose;

    // 1. Against the frustum.
    int clip = 0;
    if (!m_parentInside) {
        // The box is the cell widened by kLoose on each side: with x = 2 and s = 2 it runs from
        // 3.6 to 6.4 on that axis.
        const t4Vector lo((x - kLoose) * s, (y - kLoose) * s, (z - kLoose) * s, 1.0f);
        const t4Vector hi((x + 1.0f + kLoose) * s, (y + 1.0f + kLoose) * s, (z + 1.0f + kLoose) * s,
                          1.0f);
        clip = ClipBox(lo, hi, out.m_netMatrix);
        if (clip == 1) {
            return;
        }
    }

    // 2. Against the curtains that may still hide something here.
    uint32_t mask = m_mask;
    if (mask != 0 && m_occlusion != nullptr) {
        const t4Vector centre((x + 0.5f) * s, (y + 0.5f) * s, (z + 0.5f) * s, 1.0f);
        const float radius = FrustumIntersector::kCellRadius * s;
        for (int i = 0; i < m_occlusion->curtainCount(); ++i) {
            const uint32_t bit = 1u << i;
            // Bits are read from m_mask and cleared in the copy, so the loop tests each curtain
            // once and the children get only those still of use.
            if ((m_mask & bit) == 0) {
                continue;
            }
            const eOccluderResult result = TestCellSphere(m_occlusion->curtain(i), centre, radius);
            if (result == kHidden) {
                // A hidden cell is not listed and its children are never visited, so one curtain
                // can remove a whole subtree.
                return;
            }
            if (result == kClear) {
                mask &= ~bit;
            }
        }
    }

    // 3. Listed, then the children.
    const bool inside = clip == 0;
    if (inside) {
        // A cell refused by a full list loses its own instances only; its children are still
        // walked.
        out.Append(out.m_insideCells, out.m_numInsideCells, CellClipT{&cell, mask});
    } else {
        out.Append(out.m_crossingCells, out.m_numCrossingCells, CellClipT{&cell, mask});
    }
    if (key.level <= nash::kMinLevel) {
        return;
    }
    const FrustumCallback child(m_intersector, m_occlusion, mask, inside);
    for (const int index : kChildOrder) {
        if (const nash::Cell* next = cell.m_children[index]) {
            child(*next, nash::ChildKey(key, index));
        }
    }
}

bool FrustumIntersector::HullExcluded(uint32_t resourceId) const {
    const cHullFocus* focus =
        m_view >= 0 && m_view < cHullMan::kNumFoci ? cHullMan::HullFocus[m_view] : nullptr;
    if (focus == nullptr) {
        return false;
    }
    // The upper 16 bits of the id name the hull: 0x00120034 belongs to hull 0x12. A view without a
    // focus excludes nothing.
    const uint32_t hull = resourceId >> 16;
    for (int32_t i = 0; i < focus->m_numRenderExclusions; ++i) {
        if (focus->m_renderExclusions[i] == hull) {
            return true;
        }
    }
    return false;
}

bool FrustumIntersector::SphereOccluded(const t4Vector& centre, float radius, uint32_t mask) const {
    if (mask == 0 || m_occlusion == nullptr) {
        return false;
    }
    // The w of an instance's sphere holds its radius, so the plane test needs a copy of the centre
    // with w = 1.
    const t4Vector c(centre.x, centre.y, centre.z, 1.0f);
    for (int i = 0; i < m_occlusion->curtainCount(); ++i) {
        if ((mask & (1u << i)) == 0) {
            continue;
        }
        const tVisCurtain& curtain = m_occlusion->curtain(i);
        const t4Vector* planes[5] = {&curtain.m_front, &curtain.m_sides[0], &curtain.m_sides[1],
                                     &curtain.m_sides[2], &curtain.m_sides[3]};
        bool hides = true;
        for (const t4Vector* plane : planes) {
            // One curtain alone must hide the whole sphere, with every distance greater than the
            // radius; two curtains that each cover half do not count.
            if (PlaneDistance(*plane, c) <= radius) {
                hides = false;
                break;
            }
        }
        if (hides) {
            return true;
        }
    }
    return false;
}

void FrustumIntersector::AddAllInstancesInside(const CellClipT* cells, int count) {
    ForEachInstance(cells, count, [this](tInstanceRecord* instance, uint32_t mask) {
        // Animated instances are listed before any hull, flag or curtain test, here and in
        // crossing cells.
        if (instance->m_objectNode != nullptr) {
            Append(m_animated, m_numAnimated, instance);
            return;
        }
        if (HullExcluded(instance->m_id)) {
            return;
        }
        // An instance with m_enabled at 0 skips the flag and curtain tests and is listed
        // regardless.
        if (instance->m_enabled != 0) {
            if ((instance->m_flags & kDrawFlags) != kDrawFlags ||
                SphereOccluded(instance->m_sphere, instance->m_sphere.w, mask)) {
                return;
            }
        }
        Append(m_modelsInside, m_numModelsInside, instance);
    });
}

void FrustumIntersector::AddAllInstancesCrossing(const CellClipT* cells, int count) {
    ForEachInstance(cells, count, [this](tInstanceRecord* instance, uint32_t mask) {
        if (instance->m_objectNode != nullptr) {
            Append(m_animated, m_numAnimated, instance);
        } else {
            AddInstanceCrossing(instance, mask);
        }
    });
}

void FrustumIntersector::AddAllTypedInside(const CellClipT* /*cells*/, int /*count*/) {
    // Halos and fog volumes of cells wholly in view are not collected.
}

void FrustumIntersector::AddAllTypedCrossing(const CellClipT* cells, int count) {
    for (int c = 0; c < count; ++c) {
        for (nash::Node* node = cells[c].cell->m_lists[nash::kNashTyped]; node != nullptr;
             node = node->m_next) {
            const tNashTypedHead head = TypedHead(node);
            // The head is read first because the list mixes kinds; the node may be taken as a halo
            // record only after its kind is checked.
            if (HullExcluded(head.m_id)) {
                continue;
            }
            if (head.m_kind == kSpaceHalo) {
                AddLightHaloCrossing(RecordOf<tHaloRecord>(node));
            }
        }
    }
}

void FrustumIntersector::AddInstanceCrossing(tInstanceRecord* instance, uint32_t mask) {
    if (instance->m_enabled == 0) {
        Append(m_modelsCrossing, m_numModelsCrossing, instance);
        return;
    }
    if ((instance->m_flags & kDrawFlags) != kDrawFlags) {
        return;
    }
    // The cheap box comparison comes before the corner transforms. The frustum's enclosing box is
    // larger than the frustum, so passing it proves nothing yet.
    if (m_frustumBox == nullptr || !BoxOverlap(instance->m_box, *m_frustumBox)) {
        return;
    }
    const int clip = ClipBox(instance->m_box.min, instance->m_box.max, m_netMatrix);
    if (clip == 1) {
        return;
    }
    if (mask != 0 && SphereOccluded(instance->m_sphere, instance->m_sphere.w, mask)) {
        return;
    }
    // An instance wholly in view goes to the inside list even though its cell crosses the border,
    // which spares it the crossing flag when drawn.
    if (clip == 0) {
        Append(m_modelsInside, m_numModelsInside, instance);
    } else {
        Append(m_modelsCrossing, m_numModelsCrossing, instance);
    }
}

void FrustumIntersector::AddLightHaloCrossing(tHaloRecord* halo) {
    Append(m_halos, m_numHalos, halo);
}
