#pragma once

// Decoding of register writes into the graphics processor's state.

#include <cstdint>

#include "gx/gpu_state.h"

namespace gx {

void WriteCpRegister(GpuState& state, uint8_t address, uint32_t value);
// Writes one word of XF memory or registers; addresses outside both are
// ignored, as the hardware ignores them.
void WriteXf(GpuState& state, uint16_t address, uint32_t value);

// What a BP write asks of the processor besides changing state.
enum class BpAction {
    None,
    Copy,
    LoadTlut,
    Token,
    TokenInterrupt,
    DrawDone,
    PixelSync,
    InvalidateTextures,
};
BpAction WriteBpRegister(GpuState& state, uint8_t address, uint32_t value);

}  // namespace gx
