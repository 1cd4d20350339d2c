#pragma once

// Steps a world object's materials through their texture-flip lists:
// steadily (mode 0, forwards or backwards), or as a flicker that alternates
// a wait of random length (mode 1) with a quick second step (mode 2). The
// modifier draws the object with its own copy of the instance's material
// block, whose slot-0 texture ids it rewrites.

#include <cstdint>
#include <vector>

#include "world/world_records.h"

class cVkReplayFrame;

constexpr uint32_t kTexFlipSteady = 0;
constexpr uint32_t kTexFlipHold = 1;
constexpr uint32_t kTexFlipStep = 2;

class cTexFlipModifier {
public:
    // A copy of the instance's material block (when it has one) to flip.
    cTexFlipModifier(tInstanceRecord* instance, int32_t frames);
    ~cTexFlipModifier() = default;
    cTexFlipModifier(const cTexFlipModifier&) = delete;
    cTexFlipModifier& operator=(const cTexFlipModifier&) = delete;

    // One node update.
    void update();
    // Frame i (below 0: one at random; past the last: the last), then the
    // materials rewritten. Without frames nothing changes.
    void setTexIndex(int32_t index);
    // Each material with a flip list long enough takes the list's entry for
    // the current frame as its texture.
    void setupMaterialRecords();
    void writeToReplayFrame(cVkReplayFrame* frame) const;

    uint32_t m_mode = kTexFlipSteady;
    float m_accum = 0.0f;
    float m_rate = 0.0f;      // steps an update
    float m_baseRate = 0.0f;  // a hold's rate before its random stretch
    int32_t m_reverse = 0;
    int32_t m_index = 0;
    tInstanceRecord* m_instance;
    int32_t m_numMaterials = 0;
    int32_t m_numFrames = 0;
    tMaterialBlockRecord m_materials;  // drawn in place of the instance's

    // Made minus removed by their blocks, for inspection.
    static int32_t NumTexFlipModifiers;

private:
    std::vector<tMaterialRecord> m_copies;  // what m_materials' records point at
};
