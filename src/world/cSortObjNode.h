#pragma once

// Typed and sorted world object nodes. The kind and flags, and the creation
// number, live in plain state records beside the node base, so that a replay
// writes them as they stand.

#include <cstdint>

#include "world/cObjNode.h"

using tObjNodeType = int16_t;
// World animated objects are kind 12; no other kind is used.
constexpr tObjNodeType kObjNodeWorldAnimated = 12;
constexpr int kObjNodeTypeCount = 17;

struct cTypeObjNodeState {
    tObjNodeType m_type = 0;
    uint16_t m_flags = 0;  // bit 0: root transform and part matrices are stale
};

class cTypeObjNode : public cObjNode, public cTypeObjNodeState {
public:
    cTypeObjNode(int bucket, tObjNodeType type);
    ~cTypeObjNode() override;

    bool isType(int type) const override { return type == m_type; }
    void writeToReplayFrame(cVkReplayFrame* frame) override;
    virtual bool shouldRebound() { return true; }

    // Live counts, for inspection only.
    static int32_t ObjNodeCount[kObjNodeTypeCount];
    static int32_t ObjNodeTotalCount;
};

struct cSortObjNodeState {
    uint32_t m_sortIndex = 0;
};

class cSortObjNode : public cTypeObjNode, public cSortObjNodeState {
public:
    cSortObjNode(int bucket, tObjNodeType type);

    uint32_t getSortIndex() const override { return m_sortIndex; }
    // True when the other node was made at the same time as this one or later.
    bool compare(cObjNode* other) const override;
    bool equal(cObjNode* other) const override;
    void writeToReplayFrame(cVkReplayFrame* frame) override;

    // Sorted nodes ever made; never reset, so indices stay unique across games.
    static uint32_t ObjNodeSortIndex;
};
