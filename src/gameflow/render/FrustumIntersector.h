#pragma once

// What one view can see of the streamed world. A pass walks the spatial hash
// from the eight octant roots, sorting cells into inside, crossing and
// invisible against the view's frustum and the occlusion manager's active
// curtains, then lists the model instances of the visible cells (those of
// crossing cells tested one by one), the animated instances in view and the
// light halos of crossing cells. The lists stay valid until the next pass.
//
// Every list is a fixed array: what a pass finds beyond a list's capacity is
// dropped and counted, never written past the end.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "world/nash.h"

class cOcclusionMan;
class cWorld;
class FrustumIntersector;
struct tHaloRecord;
struct tInstanceRecord;

struct CellClipT {
    const nash::Cell* cell = nullptr;
    uint32_t mask = 0;  // bit i: curtain i may still hide something here
};

class FrustumCallback {
public:
    FrustumCallback(FrustumIntersector* intersector, cOcclusionMan* occlusion, uint32_t mask,
                    bool parentInside)
        : m_intersector(intersector),
          m_occlusion(occlusion),
          m_mask(mask),
          m_parentInside(parentInside) {}

    void operator()(const nash::Cell& cell, const nash::CellKey& key) const;

private:
    FrustumIntersector* m_intersector;
    cOcclusionMan* m_occlusion;
    uint32_t m_mask;
    bool m_parentInside;
};

class FrustumIntersector {
public:
    static constexpr int kMaxInsideCells = 1024;
    static constexpr int kMaxCrossingCells = 640;
    static constexpr int kMaxModelsInside = 2048;
    static constexpr int kMaxModelsCrossing = 1024;
    static constexpr int kMaxAnimated = 3072;
    static constexpr int kMaxHalos = 256;

    // The cell's loose bounds reach this fraction of its size beyond it.
    static constexpr float kLoose = 0.2f;
    // The loose cell's half diagonal over its size: 1.4 x sqrt(3) / 2.
    static constexpr float kCellRadius = 1.2124355f;

    void PerformFrustumCulling(const nash::Nash* hash, cOcclusionMan* occlusion,
                               tBoundBox* frustumBox, cWorld* world, int view);

    void AddAllInstancesInside(const CellClipT* cells, int count);
    void AddAllInstancesCrossing(const CellClipT* cells, int count);
    void AddAllTypedInside(const CellClipT* cells, int count);
    void AddAllTypedCrossing(const CellClipT* cells, int count);
    void AddInstanceCrossing(tInstanceRecord* instance, uint32_t mask);
    void AddLightHaloCrossing(tHaloRecord* halo);
    void AddFogVolumeCrossing() {}

    // The occluder test of a sphere: true when a curtain of the mask hides it.
    bool SphereOccluded(const t4Vector& centre, float radius, uint32_t mask) const;

    int32_t numInsideCells() const { return m_numInsideCells; }
    int32_t numCrossingCells() const { return m_numCrossingCells; }
    int32_t numModelsInside() const { return m_numModelsInside; }
    int32_t numModelsCrossing() const { return m_numModelsCrossing; }
    int32_t numAnimated() const { return m_numAnimated; }
    int32_t numHalos() const { return m_numHalos; }
    const CellClipT& insideCell(int i) const { return m_insideCells[i]; }
    const CellClipT& crossingCell(int i) const { return m_crossingCells[i]; }
    tInstanceRecord* modelInside(int i) const { return m_modelsInside[i]; }
    tInstanceRecord* modelCrossing(int i) const { return m_modelsCrossing[i]; }
    tInstanceRecord* animated(int i) const { return m_animated[i]; }
    tHaloRecord* halo(int i) const { return m_halos[i]; }
    // Cells and records a pass found beyond the lists' room.
    int32_t dropped() const { return m_dropped; }
    int32_t view() const { return m_view; }
    const t4Matrix& netMatrix() const { return m_netMatrix; }

private:
    friend class FrustumCallback;

    bool HullExcluded(uint32_t resourceId) const;
    template <typename T, int N>
    bool Append(T (&list)[N], int32_t& count, const T& item);

    cOcclusionMan* m_occlusion = nullptr;
    tBoundBox* m_frustumBox = nullptr;
    t4Matrix m_netMatrix = t4mat::Identity;
    cWorld* m_world = nullptr;
    int m_view = 0;
    int32_t m_numInsideCells = 0;
    int32_t m_numCrossingCells = 0;
    int32_t m_numModelsInside = 0;
    int32_t m_numModelsCrossing = 0;
    int32_t m_numAnimated = 0;
    int32_t m_numHalos = 0;
    int32_t m_dropped = 0;
    CellClipT m_insideCells[kMaxInsideCells];
    CellClipT m_crossingCells[kMaxCrossingCells];
    tInstanceRecord* m_modelsInside[kMaxModelsInside];
    tInstanceRecord* m_modelsCrossing[kMaxModelsCrossing];
    tInstanceRecord* m_animated[kMaxAnimated];
    tHaloRecord* m_halos[kMaxHalos];
};
