#pragma once

// The object nodes through which the game's update buckets drive the scene
// effects (bucket 3) and the statistics manager (bucket 4).

#include "world/cObjNode.h"

class cKVTStatsMan;

class cVisualEffectsObjNode final : public cObjNode {
public:
    static constexpr int kBucket = 3;
    // The scene-effect manager is the effects' own; until they exist it is
    // reached through the game's stand-ins.
    cVisualEffectsObjNode();
    ~cVisualEffectsObjNode() override;
    void update() override;
    void render() override;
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
