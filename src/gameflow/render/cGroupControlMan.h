#pragma once

// The stage's light groups. Each group-control record of the streamed world
// names a set of lit instances or of light halos and a blinking pattern; once
// per game update every held group advances its pattern and writes each
// light's level (0 to 1) into the light's record.
//
// The chunk data keeps its resource ids: each slot keeps its own array of
// the records they resolved to when the group was added.

#include <cstdint>

#include "world/stream/cWorldInterface.h"

struct tHaloRecord;
struct tInstanceRecord;

class cGroupControlMan final : public iWorldGroupControls {
public:
    static constexpr int kSlots = 16;
    static constexpr int kHeaderSize = 16;
    // Lights a record can name: its counts are 16-bit.
    static constexpr int kMaxLights = 32767;

    enum ePattern : int8_t {
        kPattern0110 = 1,
        kPatternSeries = 2,
        kPatternRandomOnOff = 3,
        kPatternRandomCrazy = 4,
        kPatternCrowdFlashes = 5,
    };

    // One light the patterns drive: its level and its pattern-state word,
    // wherever the record keeps them.
    struct tLight {
        float* level = nullptr;
        uint32_t* state = nullptr;
    };

    struct LIGHTPATTERN {
        const uint8_t* record = nullptr;  // the chunk bytes; null when free
        int8_t type = 0;
        int16_t numInstances = 0;
        int16_t numHalos = 0;
        float speed = 0.0f;
        int32_t seriesCount = 0;
        float lastPhase = 0.0f;
        float countdown = 0.0f;
        int32_t current = -1;
        int32_t numLights = 0;  // resolved lights in `lights`
        tLight* lights = nullptr;
    };

    cGroupControlMan() = default;
    ~cGroupControlMan() override;
    cGroupControlMan(const cGroupControlMan&) = delete;
    cGroupControlMan& operator=(const cGroupControlMan&) = delete;

    // Takes the first free slot; a record shorter than its light list, or a
    // group beyond the sixteenth, is ignored.
    void addGroupControl(const uint8_t* record, uint32_t size) override;
    // Frees the record's slot; a record not held is ignored.
    void removeGroupControl(const uint8_t* record) override;
    // One step of every group at the application's update counter.
    void update();
    void update(uint32_t updateCounter);

    const LIGHTPATTERN& slot(int index) const { return m_slots[index]; }
    int32_t heldGroups() const;

private:
    static void run0110(LIGHTPATTERN& slot, float phase);
    static void runSeries(LIGHTPATTERN& slot, float phase);
    static void runRandomOnOff(LIGHTPATTERN& slot, float phase);
    static void runRandomCrazy(LIGHTPATTERN& slot, float phase);
    static void runCrowdFlashes(LIGHTPATTERN& slot, float phase);

    LIGHTPATTERN m_slots[kSlots];
};
