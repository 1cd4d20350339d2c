#pragma once

// Stand-in for the pad cache until the dance-input subsystem builds it: the
// timer thread caches one input sample per retrace and the main loop takes
// them one at a time. A sample carries no data yet.

#include <cstdint>

class cInputPad;

class cPadCacheStandIn {
public:
    static constexpr int32_t kCapacity = 8;

    void init() { m_initialised = true; }
    bool isInitialised() const { return m_initialised; }
    // Timer thread: caches one sample; a full cache drops the oldest.
    void cacheSample();
    // Main thread: takes the oldest cached sample; false when none is left.
    bool nextSample();
    int32_t cachedCount() const { return m_count; }
    // Main thread: hands a player's pad the raw values of `channel` in the
    // sample last taken. The stand-in's samples carry no values, so the pad
    // reads 0 values and every input state over it reads as at rest.
    void updateInputPad(int32_t channel, cInputPad& pad) const;

private:
    bool m_initialised = false;
    int32_t m_count = 0;
};
