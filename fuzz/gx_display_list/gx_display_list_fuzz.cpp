// Feeds arbitrary bytes to the command processor as a display list, with
// arrays, a texture and a palette in bounded memory: an arena the stream
// addresses physically, and host blocks it reaches through handles (one
// declared, one sized by its texture, one with no known size). No stream may
// read or write outside them or crash.
//
// The work of one input is bounded so that the target runs thousands of
// inputs a second: the input is executed command by command until a vertex
// budget is spent, and called lists are few and cut to a short length. (A
// zero-stride primitive of 65,535 vertices costs three bytes: it has no
// position, and the processor draws nothing for it.) The modelled cost of
// the work done is bounded too, so that copies clearing the whole frame
// buffer and large fills are a few per input, not hundreds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gx/command_processor.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr uint64_t kVertexBudget = 4096;
constexpr uint32_t kMaxListBytes = 512;
constexpr int kMaxListCalls = 8;
// About twenty clears of the whole frame buffer, or six fills of it.
constexpr uint64_t kCycleBudget = 2000000;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Vertices the command at the start of `data` would load.
uint64_t VerticesOf(const uint8_t* data, size_t size) {
    if (size < 3 || (data[0] & 0xC0) != 0x80 || (data[0] & gx::kOpPrimitiveMask) == 0x88) {
        return 0;
    }
    return uint64_t{data[1]} << 8 | data[2];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> arena(1u << 16, 0x3C);
    // Host blocks sized exactly, so that a read past them is a fault the
    // sanitizer reports.
    static std::unique_ptr<uint8_t[]> declared(new uint8_t[96]);
    static std::unique_ptr<uint8_t[]> texture(new uint8_t[2048]);  // 32 × 32 RGB565
    static std::unique_ptr<uint8_t[]> palette(new uint8_t[32]);
    static std::unique_ptr<uint8_t[]> unsized(new uint8_t[16]);
    static gx::Efb efb;
    // One map for the run: it holds only the blocks above and the handles
    // made for them, the same for every input, and it says on the error
    // stream once that a read was cut short: a map for each input said it
    // for nearly every input.
    static gx::AddressMap& memory = *[] {
        auto* map = new gx::AddressMap;
        map->AddRegion(arena.data(), arena.size(), 0x1000);
        map->AddHostBlock(declared.get(), 96);
        return map;
    }();
    gx::GpuState state;
    gx::ResetGpuState(state);
    // Arrays inside the arena; the last three through handles. The stream
    // may point any of them anywhere else it likes.
    for (uint8_t array = 0; array < 13; ++array) {
        gx::WriteCpRegister(state, static_cast<uint8_t>(gx::kCpArrayBase + array),
                            0x1000 + array * 256u);
    }
    gx::WriteCpRegister(state, gx::kCpArrayBase + 13, memory.Encode32(declared.get(), 0));
    gx::WriteCpRegister(state, gx::kCpArrayBase + 14, memory.Encode32(unsized.get(), 0));
    gx::WriteCpRegister(state, gx::kCpArrayBase + 15, memory.Encode32(texture.get(), 2048));
    for (uint8_t array = 0; array < 16; ++array) {
        gx::WriteCpRegister(state, static_cast<uint8_t>(gx::kCpArrayStride + array), 12);
    }
    // Texture map 0 and the palette source through 24-bit handles.
    gx::WriteBpRegister(state, static_cast<uint8_t>(gx::kBpTexImage0), 31u | 31u << 10 | 4u << 20);
    gx::WriteBpRegister(state, static_cast<uint8_t>(gx::kBpTexImage3),
                        memory.Encode24(texture.get(), 2048) & 0xFFFFFF);
    gx::WriteBpRegister(state, gx::kBpTlutSource, memory.Encode24(palette.get(), 32) & 0xFFFFFF);

    gx::CommandProcessor processor(state, efb, memory);
    std::vector<uint8_t> stream(data, data + (size < kMaxInput ? size : kMaxInput));
    uint64_t vertices = 0;
    int listCalls = 0;
    size_t at = 0;
    while (at < stream.size()) {
        uint8_t* command = stream.data() + at;
        size_t left = stream.size() - at;
        if (command[0] == gx::kOpCallList && left >= 9) {
            if (++listCalls > kMaxListCalls) {
                break;
            }
            if (Be32(command + 5) > kMaxListBytes) {
                command[5] = command[6] = 0;
                command[7] = static_cast<uint8_t>(kMaxListBytes >> 8);
                command[8] = static_cast<uint8_t>(kMaxListBytes);
            }
        }
        vertices += VerticesOf(command, left);
        if (vertices > kVertexBudget) {
            break;
        }
        size_t used = processor.ExecuteCommand(command, left);
        if (used == 0 || processor.cycles() > kCycleBudget) {
            break;
        }
        at += used;
    }
    processor.Finish();
    return 0;
}
