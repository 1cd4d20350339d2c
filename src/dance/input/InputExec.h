#pragma once

// The register machine that evaluates one compiled input state against one
// player's pad. The map makes a fresh one on the stack for every query; it
// keeps nothing between queries and allocates nothing.

#include <cstdint>

#include "dance/input/InputOpCodes.h"

class cInputPad;

class cInputExec {
public:
    cInputExec() = default;

    // Runs `code` until its end instruction and answers temporary 0.
    float execute(const cInputPad* pad, const tInputOpCode* code);

    float getRegister(int32_t reg) const;
    float* getTempReg(int32_t reg) { return &mTemps[reg]; }
    float getButton(int32_t button, eButtonModifiers modifier) const;
    // The configuration registers have no writer in this game: all read 0.0.
    float getConfig(int32_t index) const;

private:
    eButtonModifiers mDefaultModifier = kModifierValue;
    const cInputPad* mPad = nullptr;
    float mTemps[inputcode::kNumTempRegisters] = {};
};
