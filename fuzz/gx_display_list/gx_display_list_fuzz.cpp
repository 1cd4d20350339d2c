// Feeds arbitrary bytes to the command processor as a display list, with
// arrays and a texture declared in bounded memory: no stream may read or write
// outside them or crash.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gx/command_processor.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> arena(1u << 16, 0x3C);
    static gx::Efb efb;
    gx::GpuState state;
    gx::ResetGpuState(state);
    gx::AddressMap memory;
    memory.AddRegion(arena.data(), arena.size(), 0x1000);
    // Arrays, a texture and a copy destination inside the arena; the stream
    // may point them anywhere else it likes.
    for (uint8_t array = 0; array < 16; ++array) {
        gx::WriteCpRegister(state, static_cast<uint8_t>(gx::kCpArrayBase + array),
                            0x1000 + array * 256u);
        gx::WriteCpRegister(state, static_cast<uint8_t>(gx::kCpArrayStride + array), 12);
    }
    gx::CommandProcessor processor(state, efb, memory);
    // Bound the work of one input: a huge primitive is legal but slow.
    size_t bounded = size < 4096 ? size : 4096;
    processor.Execute(data, bounded);
    return 0;
}
