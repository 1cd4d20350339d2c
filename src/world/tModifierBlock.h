#pragma once

// The optional behaviours a moving world object carries: a transform
// modifier that takes over its transform and bounds, texture scrolling and
// flipping, a physics modifier that runs until it is finished, and linked
// effects. The node calls the block at fixed points of its frame and the
// block forwards to the modifiers present; every call is safe with any of
// them absent.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"

class cInstanceNode;
class cUVScrollModifier;
class cTexFlipModifier;
class cVkReplayFrame;
struct tIntersectInfo;
struct tInstanceRecord;

// The modifier that owns an object's transform. The calls are those the
// block and the moving node make; each answers as a plain object would.
class cTransformModifier {
public:
    virtual ~cTransformModifier() = default;
    virtual void preUpdate() {}
    virtual void postUpdate() {}
    virtual bool isComplete() { return false; }
    virtual void clearComplete() {}
    virtual void render() {}
    virtual const tBoundBox* getBoundBox() const { return nullptr; }
    virtual void setBoundBox(const tBoundBox&) {}
    virtual float getRadius() const { return 0.0f; }
    virtual void setRadius(float) {}
    virtual bool isRootTransformDirty() const { return false; }
    virtual void updateIntersectInfo(tIntersectInfo&) {}
    // The node that takes a force applied here, or null.
    virtual cInstanceNode* applyForce(const tIntersectInfo&, const t4Vector&) { return nullptr; }
    virtual int32_t getType() const { return 0; }
    virtual void writeToReplayFrame(cVkReplayFrame*) {}
};

// A physics behaviour that runs until it reports itself finished.
class cPhysicsModifier {
public:
    virtual ~cPhysicsModifier() = default;
    virtual void update() {}
    virtual bool isActive() { return false; }
    virtual int32_t getType() const { return 0; }
    virtual void writeToReplayFrame(cVkReplayFrame*) {}
};

// One linked effect. The block's list head is a plain link; the links on
// the list update after the object and draw with it. A link unlinks itself
// when deleted.
class cEffectLink {
public:
    cEffectLink() = default;
    cEffectLink(const cEffectLink&) = delete;
    cEffectLink& operator=(const cEffectLink&) = delete;
    virtual ~cEffectLink() { unlink(); }
    virtual int32_t getType() const { return 1; }
    virtual void fadeEffect() {}
    virtual void writeToReplayFrame(cVkReplayFrame*) {}
    virtual void postUpdate() {}
    virtual void render() {}

    // Puts the link last on the list that `head` heads.
    void linkBefore(cEffectLink& head);
    void unlink();

    cEffectLink* m_next = this;
    cEffectLink* m_prev = this;
};

// The bytes of the block's replay summary.
constexpr uint32_t kModifierSummaryBytes = 48;

struct tModifierBlock {
    tModifierBlock() = default;
    tModifierBlock(const tModifierBlock&) = delete;
    tModifierBlock& operator=(const tModifierBlock&) = delete;
    // Transform, UV scroll, texture flip, physics, effects; then the list head.
    ~tModifierBlock();

    void preUpdate();
    void postUpdate();
    void render();
    bool isRootTransformDirty() const;
    bool isComplete();
    void clearComplete();
    const tBoundBox* getBoundBox() const;
    void setBoundBox(const tBoundBox& box);
    void setRadius(float radius);
    void updateIntersectInfo(tIntersectInfo& info);
    void applyForce(const tIntersectInfo& info, const t4Vector& force);

    void remTransformModifier();
    void remUVScrollModifier();
    void remTexFlipModifier();
    void remPhysicsModifier();
    void remEffectModifier();

    // The summary (presence mask, the transform's and the physics' types,
    // the number of effect links and their types a byte each), then each
    // present modifier's own data in the same order.
    void writeToReplayFrame(cVkReplayFrame* frame) const;

    cTransformModifier* m_transform = nullptr;
    cUVScrollModifier* m_uvScroll = nullptr;
    cTexFlipModifier* m_texFlip = nullptr;
    cPhysicsModifier* m_physics = nullptr;
    cEffectLink m_effects;
};
