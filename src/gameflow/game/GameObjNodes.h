#pragma once

// The object nodes through which the game's update buckets drive the scene
// effects (bucket 3) and the statistics manager (bucket 4).

#include "world/cObjNode.h"

class cKVTStatsMan;
class cVisualEffectsMan;

class cVisualEffectsObjNode final : public cObjNode {
public:
    static constexpr int kBucket = 3;
    // Takes the scene-effects manager over: the node's update and render run
    // it, and the node deletes it when the game's buckets go.
    explicit cVisualEffectsObjNode(cVisualEffectsMan* manager);
    ~cVisualEffectsObjNode() override;
    void update() override;
    void render() override;

    cVisualEffectsMan* m_manager = nullptr;
};

class cKVTStatsObjNode final : public cObjNode {
public:
    static constexpr int kBucket = 4;
    cKVTStatsObjNode();
    ~cKVTStatsObjNode() override;
    void update() override;
    void render() override;

    cKVTStatsMan* m_stats = nullptr;
};
