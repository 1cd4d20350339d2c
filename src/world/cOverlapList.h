#pragma once

// Overlap queries on the spatial hash and the lists that keep their results.
// A character keeps one list of everything around its bound box; the
// streaming focus keeps lists of the hulls near it. A count of -1 marks a
// list the last query did not fill.

#include <cstdint>

#include "world/cVKNash.h"
#include "world/nash.h"
#include "world/world_format.h"

struct tInstanceRecord;
struct tPatchRecord;

// What the hull streaming files in the hash's hull lists.
struct tNashHullRecord {
    nash::Node m_node;
    tBoundBox m_box;
};

// The start every typed record shares: its link, its kind and its id.
struct tNashTypedHead {
    uint32_t m_kind;
    tResourceID m_id;
};
// The kind and id of a record in a typed list, read from behind its link.
tNashTypedHead TypedHead(const nash::Node* record);

// Bounds included on all three axes.
bool BoxesOverlap(const tBoundBox& a, const tBoundBox& b);

// The common shape of the collectors: accepted records go to m_out at the
// count, up to the capacity.
template <typename Record>
struct OverlapCollector {
    Record** m_out;
    int32_t* m_countOut;
    int32_t m_capacity;
    const tBoundBox* m_queryBox;
    const char* m_what;

    // Past the capacity the record is dropped (reported once per query).
    void take(Record* record) const;
};

struct OverlapInstancesCallback : OverlapCollector<tInstanceRecord> {
    void operator()(const nash::Cell& cell) const;
};
struct OverlapPatchesCallback : OverlapCollector<tPatchRecord> {
    void operator()(const nash::Cell& cell) const;
};
struct OverlapTypedCallback : OverlapCollector<nash::Node> {
    void operator()(const nash::Cell& cell) const;
};
struct OverlapHullsCallback : OverlapCollector<tNashHullRecord> {
    void operator()(const nash::Cell& cell) const;
};
struct OverlapEverythingCallback {
    OverlapInstancesCallback m_instances;
    OverlapPatchesCallback m_patches;
    OverlapTypedCallback m_typed;

    void operator()(const nash::Cell& cell) const {
        m_instances(cell);
        m_patches(cell);
        m_typed(cell);
    }
};

class cOverlapList {
public:
    static constexpr int32_t kMaxInstances = 64;
    static constexpr int32_t kMaxPatches = 64;
    static constexpr int32_t kMaxTyped = 128;
    static constexpr int32_t kMaxHulls = 128;

    explicit cOverlapList(cVKNash* nash) : m_nash(nash) {}

    // Instances, patches and typed records; the hull list becomes not valid.
    void geteverything(const tBoundBox& box);
    // Hulls; the other three lists become not valid.
    void gethulls(const tBoundBox& box);
    // Drops the entries of one hull from the valid lists (not the hull list).
    void purgehull(unsigned int hull);
    void purgetype(eSpaceNodeType type);

    cVKNash* m_nash;
    uint32_t m_removeStamp = 0;
    int32_t m_numInstances = 0;
    tInstanceRecord* m_instances[kMaxInstances] = {};
    int32_t m_numPatches = 0;
    tPatchRecord* m_patches[kMaxPatches] = {};
    int32_t m_numTyped = 0;
    nash::Node* m_typed[kMaxTyped] = {};
    int32_t m_numHulls = 0;
    tNashHullRecord* m_hulls[kMaxHulls] = {};
};
