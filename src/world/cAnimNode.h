#pragma once

// The node of a world instance whose model parts are animated: one mesh
// frame per animated part and the world matrix of every part. The matrices
// are rebuilt lazily: an update only marks them stale, and they are built
// when something asks for them (drawing, intersections), at most once per
// update. Part velocities are rebuilt only when an intersection asks after
// the frames moved.

#include <cstdint>
#include <vector>

#include "world/cAnimFrame.h"
#include "world/cMoveNode.h"

struct tMeshVelocity {
    t4Vector m_linear = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);   // units a second
    t4Vector m_angular = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);  // radians a second
};

struct cAnimNodeState {
    float m_frame = 0.0f;        // seconds
    float m_cachedFrame = 0.0f;  // the time the frames and matrices are built for
    uint8_t m_velocityStale = 1;
};

// Parts of another record's model that calcPosition builds in place; more
// take the heap.
constexpr int32_t kAnimPositionParts = 24;

class cAnimNode : public cMoveNode, public cAnimNodeState {
public:
    cAnimNode(int bucket, tObjNodeType type, tInstanceRecord* instance);
    ~cAnimNode() override;

    bool updateNode() override { return true; }
    void updateIntersectInfo(tIntersectInfo& info) override;
    // The frame number, 30 a second.
    float getAnimFrame() const override { return 30.0f * m_frame; }
    bool hasAnimMats() const override { return true; }
    t4Matrix* getAnimMats() override;
    // Null for a part the model does not have.
    t4Matrix* getAnimMat(int part) override;
    void updateRootTransform() override;
    // The part matrices with the animated parts' frame matrices as their
    // local ones; out holds one matrix per part of the model.
    void makeAnimMats(const t4Matrix* root, t4Matrix* out) override;
    void writeToReplayFrame(cVkReplayFrame* frame) override;

    // The frames evaluated at the cached time.
    virtual void cacheFrame();
    // Animation seconds per update.
    virtual float getAnimSpeed() { return 0.0f; }

    void setAnimMeshCache();
    // Animated part k's local matrix; the identity without frames.
    const t4mat& getFrameMat(int k) const;
    // Where a part of a record of this node's model is: its own record's
    // part from the node's matrices, another record's built on the spot.
    void calcPosition(tInstanceRecord* instance, int part, t4Vector& out);
    void updateMeshVelocity();

    int32_t m_numAnimFrames = 0;
    std::vector<t4Matrix> m_animMats;             // per part
    std::vector<cMeshAnimFrame> m_animFrames;     // per animated part, in part order
    std::vector<tMeshVelocity> m_meshVelocities;  // per part

protected:
    int32_t partCount() const { return static_cast<int32_t>(m_animMats.size()); }

private:
    const tModelRecord* m_model = nullptr;
    // Per part: its frame's matrix, or null for a part that keeps its own.
    std::vector<const t4Matrix*> m_partLocals;
    // Per part: its frame, or -1.
    std::vector<int32_t> m_partFrames;
};
