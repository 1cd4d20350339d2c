#pragma once

// The node of an instance that can move, react to collisions and carry
// modifiers: it draws its instance with view-volume and occlusion culling and
// counts down a collision debounce. A modifier block, when one is attached,
// runs around the node's update, draws with it and gives it its texture
// matrix, its flipped materials, its bounds and its intersection answers;
// nothing attaches one yet, so every such question gets the plain instance
// answer.

#include <cstdint>

#include "world/cInstanceNode.h"

struct tModifierBlock;

class cMoveNode : public cInstanceNode {
public:
    cMoveNode(int bucket, tObjNodeType type, tInstanceRecord* instance);
    ~cMoveNode() override;

    void update() override;
    void apply() override { updateOverlapSystem(); }
    void render() override;
    void renderModel(const t4Matrix* partMatrices, int flags) override;
    bool isMoveNode() override { return true; }
    void expire(bool runScript) override;
    void onCollide(const tCollideInfo* collide, const tIntersectInfo* intersect,
                   cBeing* being) override;
    // Seconds of blocked collision reports; a running debounce is kept
    // unless forced, and negative seconds block until reset.
    void setDebounce(float seconds, bool force) override;
    void writeToReplayFrame(cVkReplayFrame* frame) override;
    void updateIntersectInfo(tIntersectInfo& info) override;
    void applyForce(const tIntersectInfo& info, const t4Vector& force) override;
    bool hasBoundBox() override;
    const tBoundBox* getBoundBox() const override;

    virtual void updateAnimState() {}
    // The spatial-hash bookkeeping of a transform modifier's bounds; without
    // a modifier the instance stays filed under its own box.
    virtual void setupOverlapSystem() {}
    virtual void restoreOverlapSystem() {}
    virtual void updateOverlapSystem() {}
    // A plain moving node has no matrices to rebuild.
    virtual void updateRootTransform() { m_flags &= static_cast<uint16_t>(~1u); }

    void preUpdateModifierBlock();
    void postUpdateModifierBlock();

    tModifierBlock* m_modifiers = nullptr;  // owned
    float m_alpha = 1.0f;
    int16_t m_expireWithoutScript = 0;
    int32_t m_debounceTicks = 0;

private:
    // The block's texture matrix into `storage` (null without scrolling)
    // and the material block to draw with.
    const t4Matrix* textureMatrix(t4Matrix& storage) const;
    const tMaterialBlockRecord* drawnMaterials() const;
};
