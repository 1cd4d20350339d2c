#pragma once

// The base of everything in the game world that is updated, applied or drawn
// once per frame. A node enters its update bucket when constructed and leaves
// it when deleted; the bucket manager owns the two links.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "world/cObjectInterface.h"

class cInstanceNode;

// What a node records for a replay. Nothing implements it yet: the game
// writes no replays and reads none back.
class cVkReplayFrame {
public:
    virtual ~cVkReplayFrame() = default;
    virtual void writeBytes(const void* data, uint32_t size) = 0;
    virtual void readBytes(void* data, uint32_t size) = 0;
    virtual void instance(cInstanceNode* node) = 0;
};

class cObjNode : public cObjectInterface {
public:
    // A node in no bucket: the bucket manager's sentinels are of this kind.
    cObjNode() = default;
    // Links the node into the bucket.
    explicit cObjNode(int bucket);
    cObjNode(const cObjNode&) = delete;
    cObjNode& operator=(const cObjNode&) = delete;

    virtual ~cObjNode();
    virtual void update() {}
    virtual void apply() {}
    virtual void render() {}
    virtual void renderModel(const t4Matrix* partMatrices, int flags);
    virtual bool compare(cObjNode* other) const;
    virtual bool equal(cObjNode* other) const;
    virtual uint32_t getSortIndex() const { return 0; }
    virtual bool hasParent() const { return false; }
    virtual bool isType(int type) const;
    virtual int32_t getSectionId() { return -1; }
    virtual void writeToReplayFrame(cVkReplayFrame* frame);
    virtual void readFromReplayFrame(cVkReplayFrame* frame);

    cObjNode* m_next = nullptr;
    cObjNode* m_prev = nullptr;
};
