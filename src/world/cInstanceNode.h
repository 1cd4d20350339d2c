#pragma once

// The live behaviour of one world instance record. The record names the node
// as its active node while the node exists; deleting the node puts the
// record's live flags back as they were loaded unless the record asks to
// keep them.

#include <cstdint>

#include "world/cSortObjNode.h"

struct tInstanceRecord;
struct tModelRecord;
class cWorldIntersectType;

// Instance flags the nodes read and restore.
constexpr uint32_t kInstanceDrawn = 0x1;  // with 0x8: the node draws
constexpr uint32_t kInstanceVisible = 0x8;
constexpr uint32_t kInstanceOwnBox = 0x10;   // with 0x1: overlap by the record's box
constexpr uint32_t kInstanceNodeBox = 0x20;  // with 0x1: overlap by the node's box
constexpr uint32_t kInstanceInFocus = 0x40;
constexpr uint32_t kInstanceFocusParity = 0x80;
constexpr uint32_t kInstanceKeepBit0 = 0x200;   // restoring keeps bit 0 as it is
constexpr uint32_t kInstanceKeepFlags = 0x800;  // deleting the node keeps the live flags
constexpr uint32_t kInstanceCustom = 0x2000;    // made at run time; handed back on delete

// What the deletion clears before the initial flags are laid over: bits 0-5
// and 11-15.
constexpr uint32_t kInstanceRestoreMask = 0xF83F;

class cInstanceNode : public cSortObjNode {
public:
    cInstanceNode(int bucket, tObjNodeType type, tInstanceRecord* instance);
    ~cInstanceNode() override;

    void update() override { updateNode(); }
    void writeToReplayFrame(cVkReplayFrame* frame) override;

    // True to go on with the frame.
    virtual bool updateNode() { return true; }
    virtual bool isMoveNode() { return false; }
    virtual bool isComplete() { return true; }
    virtual void throwMe(const t4Vector&) {}
    virtual bool hasFocusCount() const { return false; }
    virtual int32_t incFocusCount(tInstanceRecord*) { return 0; }
    virtual int32_t decFocusCount(tInstanceRecord*) { return 0; }
    virtual int32_t getFocusCount() const { return 0; }
    virtual int32_t getPersist() const { return -1; }
    virtual void setPersist(int) {}
    virtual t4Matrix* getRootTransform();
    // The node's own record's transform, whatever record is asked about.
    virtual t4Matrix* getRootTransform(tInstanceRecord* instance);
    virtual bool hasAnimMats() const { return false; }
    virtual t4Matrix* getAnimMats() { return nullptr; }
    virtual t4Matrix* getInstAnimMats(tInstanceRecord*) { return nullptr; }
    virtual t4Matrix* getAnimMat(int) { return nullptr; }
    virtual float getAnimFrame() const { return 0.0f; }
    virtual int32_t getAnimDir() const { return 0; }
    // The part matrices of a still instance; out holds one matrix per part.
    virtual void makeAnimMats(const t4Matrix* root, t4Matrix* out);
    virtual void expire(bool runScript);
    virtual void loseFocus();
    virtual void makeActive() {}
    virtual bool hasIntersect() const { return false; }
    virtual int32_t intersect(cWorldIntersectType&, tIntersectInfo*, int, int) { return 0; }
    virtual void onCollide(const tCollideInfo*, const tIntersectInfo*, cBeing*) {}
    virtual void setDebounce(float, bool) {}
    virtual void updateIntersectInfo(tIntersectInfo&) {}
    virtual void applyForce(const tIntersectInfo&, const t4Vector&) {}
    virtual bool hasBoundBox() { return false; }
    virtual const tBoundBox* getBoundBox() const { return nullptr; }
    virtual bool isFlexRail() const { return false; }

    void setActiveNode(tInstanceRecord* instance);
    void clearActiveNode(tInstanceRecord* instance);
    bool runExpireScript();
    bool runOnLoseFocusScript();
    void runCollideScript(const tCollideInfo* collide, const tIntersectInfo* intersect,
                          cBeing* being);
    // Box corners with w = 1 and the largest distance from the transform's
    // position to a corner.
    void getBoundBoxInfo(tBoundBox& box, float& radius) const;

    tInstanceRecord* m_instance;
};

// The record's active node, or null.
cInstanceNode* ActiveNode(const tInstanceRecord* instance);

// The part matrices of a still model: each part's local matrix with its
// translation scaled, times its parent's matrix (or the root's).
void MakeStillPartMatrices(const tModelRecord& model, float scale, const t4Matrix& root,
                           t4Matrix* out);

// The same with some parts' local matrices given: locals holds one entry
// per part, null where the part keeps its stored matrix (a null array keeps
// them all).
void MakePartMatrices(const tModelRecord& model, float scale, const t4Matrix& root,
                      const t4Matrix* const* locals, t4Matrix* out);
