#pragma once

// The world's visibility curtains: flat four-cornered occluders in the stage
// geometry. Once per view and frame the culling asks which curtains matter:
// at most the eight nearest that are in view and have the eye behind or on
// their own plane, each with the four edge planes that, with its own plane,
// bound the region it hides.
//
// The chunk data keeps its own bytes: the manager decodes each curtain into a
// record of its own when the chunk resolves and keeps its own list of them,
// most recent first.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "world/cObjectInterface.h"
#include "world/stream/cWorldInterface.h"

struct tVisCurtainRecord {
    static constexpr uint32_t kSize = 196;

    t4Vector reference;   // distances from the eye are measured to it
    t4Vector corners[4];  // in order around the curtain
    t4Vector plane;       // the curtain's own plane
    t4Vector edges[4];    // written for the eye of the last view
    tBoundBox box;
    tVisCurtainRecord* next = nullptr;
    tVisCurtainRecord* previous = nullptr;
    const uint8_t* chunkBytes = nullptr;  // the chunk record it was decoded from
    bool owned = false;                   // made by the chunk form of add

    // False when the bytes are too few for a curtain.
    static bool Decode(const uint8_t* bytes, uint32_t size, tVisCurtainRecord& out);
};

class cOcclusionMan final : public iWorldOcclusion, public iActiveCurtains {
public:
    static constexpr int kMaxCandidates = 32;
    static constexpr int kMaxActive = 8;

    struct tCandidate {
        tVisCurtainRecord* curtain = nullptr;
        float distance = 0.0f;  // squared, from the eye
    };

    cOcclusionMan() = default;
    ~cOcclusionMan() override;
    cOcclusionMan(const cOcclusionMan&) = delete;
    cOcclusionMan& operator=(const cOcclusionMan&) = delete;

    void addVisCurtain(tVisCurtainRecord* curtain);
    // A curtain not in the list is ignored.
    void removeVisCurtain(tVisCurtainRecord* curtain);
    // The chunk resolver's forms: the bytes are decoded into a curtain of the
    // manager's own; a record too short for a curtain is ignored.
    void addVisCurtain(const uint8_t* record, uint32_t size) override;
    void removeVisCurtain(const uint8_t* record) override;

    // Picks the active curtains for a view whose frustum has the world box,
    // seen from `eye` through `netMatrix`.
    void updateView(const tBoundBox* frustumBox);
    void updateView(const tBoundBox& frustumBox, const t4Vector& eye, const t4Matrix& netMatrix);
    static int _VisSortFunc(const void* a, const void* b);
    static void updateVisPlane(const t4Vector& eye, tVisCurtainRecord* curtain);

    // What the culling and the characters read.
    uint32_t activeMask() const override { return m_activeMask; }
    int32_t curtainCount() const override { return m_numActive; }
    const tVisCurtain& curtain(int32_t index) const override { return m_activePlanes[index]; }

    tVisCurtainRecord* head() const { return m_head; }
    int32_t count() const { return m_count; }
    int32_t numCandidates() const { return m_numCandidates; }
    const tCandidate& candidate(int index) const { return m_candidates[index]; }

private:
    tVisCurtainRecord* m_head = nullptr;
    int32_t m_count = 0;
    tCandidate m_candidates[kMaxCandidates];
    int32_t m_numCandidates = 0;
    int32_t m_numActive = 0;
    uint32_t m_activeMask = 0;
    tVisCurtain m_activePlanes[kMaxActive];
};

// Four-component dot product of the plane with (p.x, p.y, p.z, 1).
float PlaneDistance(const t4Vector& plane, const t4Vector& p);
