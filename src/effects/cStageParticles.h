#pragma once

// A stage's ambient particles: six parameter blocks and six emitters, of
// which up to four run. Which run is decided once, from the stage in play
// when the effect is made; only stage 2 has any.

#include <cstdint>
#include <memory>

#include "render/RenderToggles.h"

class cDynamicColourEmitter;
struct tParticleData;

class cStageParticles final : public cVisualEffect {
public:
    static constexpr int32_t kBlocks = 6;
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kNone = 6;
    static constexpr int32_t kParticleStage = 2;
    static constexpr uint32_t kSortKey = 90;
    // The graphics manager's particle layer (set at its start and never
    // changed).
    static constexpr int32_t kParticleLayer = 7;

    // Edited by the tuning menus; nothing reads it.
    static int32_t m_Unused;

    cStageParticles();
    ~cStageParticles() override;

    void update() override;
    void render() override;

    // True when the slot holds a block that runs.
    bool running(int32_t slot) const;

    std::unique_ptr<cDynamicColourEmitter[]> m_emitters;
    std::unique_ptr<tParticleData[]> m_blocks;
    int32_t m_active[kSlots] = {kNone, kNone, kNone, kNone};
};
