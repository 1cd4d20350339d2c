#pragma once

// The local dancer's brain: turns the input states of the player's remote
// into one InputFrameResults a frame while the character dances or
// practises.

#include <cstdint>

#include "dance/brain/Player.h"

struct InputFrameResults;

class cQoxPlayer final : public cPlayer {
public:
    explicit cQoxPlayer(eBrainType type);

    void generateDanceInput() override;

    // The tutorial blocks the player's gestures while they must not count:
    // the records are then neutral.
    void setBlockInput(bool block) { m_blockInput = block; }
    bool isInputBlocked() const { return m_blockInput; }
    int32_t getGeneratedCount() const { return m_generated; }

    // The record of this frame's input states (the dancer field is left 0).
    static void FillFromInput(const cInput& input, int32_t dancer, InputFrameResults& record);
    static void FillBlocked(InputFrameResults& record);

private:
    int32_t m_generated = 0;
    bool m_blockInput = false;
};
