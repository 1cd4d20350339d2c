#pragma once

// The command processor: parses the command stream (from the FIFO or a
// display list), applies register writes, loads indexed matrices, runs the
// vertex loader on primitives and hands them to the renderer, and reports
// what the host must time (tokens, draw done, copies) through a sink. Any
// byte stream is safe: unknown opcodes are skipped, truncated commands wait
// for more bytes, and every memory access is bounded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gx/efb.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/gx_regs.h"
#include "gx/renderer.h"
#include "gx/transform.h"

namespace gx {

// The processor's forms before its shortcuts for the usual commands (loads
// of XF memory stored as they come; one lookup of the vertex layout a
// primitive and its arrays' memory kept for the run's later primitives), for
// the tests and the benchmarks' peers: same bytes either way.
void UseGeneralStreamPaths(bool general);
bool GeneralStreamPaths();

// The modelled cost of the work done, in graphics-processor cycles.
struct GpuCost {
    static constexpr uint64_t kPerByte = 1;
    static constexpr uint64_t kPerVertex = 12;
    static constexpr uint64_t kPerPixel = 1;
    static constexpr uint64_t kPerCopiedByte = 1;
};

class CommandProcessor {
public:
    struct Sink {
        // A token reached the pixel engine (interrupt when `interrupt`), at
        // `cycles` into the current run.
        std::function<void(uint16_t token, bool interrupt, uint64_t cycles)> token;
        std::function<void(uint64_t cycles)> drawDone;
    };

    CommandProcessor(GpuState& state, Efb& efb, AddressMap& memory)
        : state_(state), efb_(efb), memory_(memory), renderer_(state, efb, memory) {}

    void set_sink(Sink sink) { sink_ = std::move(sink); }

    // Executes the complete commands at the start of `data`; returns the
    // bytes consumed (an incomplete command at the end is left unconsumed).
    // Every pixel is in the frame buffer when it returns.
    size_t Execute(const uint8_t* data, size_t size);
    // Executes the one command at the start of `data`; 0 when it is
    // incomplete.
    size_t ExecuteCommand(const uint8_t* data, size_t size) {
        return ExecuteOne(data, size, false);
    }

    // Waits for the pixels of the commands executed so far (shaded by the
    // raster threads). Call before anything outside the processor looks at
    // the frame buffer or may change memory.
    void Finish() {
        renderer_.Finish();
        TakePixels();
        ForgetKeptRegisters();
    }
    // The end of a command run: with shading beside the CPU, the pixels may
    // come later (Finish waits for them); otherwise as Finish.
    void EndRun() {
        if (ShadingBesideCpu()) {
            renderer_.EndRun();
        } else {
            renderer_.Finish();
        }
        TakePixels();
        ForgetKeptRegisters();
    }
    // Whether pixels drawn so far may still be shading (Finish waits).
    bool PixelsPending() const { return renderer_.PixelsPending(); }
    // The raster threads count the pixels of the triangles they shade, so
    // `cycles` and `pixels` leave them out until this (or Finish, EndRun, a
    // copy, a token or draw done) waits for their counts: call it before
    // the processor's time is looked at.
    void CountPixels() {
        renderer_.CollectPixels();
        TakePixels();
    }

    // True when the command at the start of `data` is one whose effect the
    // host must deliver at its modelled time: a token, draw done or a copy.
    static bool IsSyncCommand(const uint8_t* data, size_t size) {
        if (size < 2 || data[0] != kOpLoadBp) {
            return false;
        }
        const uint8_t address = data[1];
        return address == kBpToken || address == kBpTokenInterrupt || address == kBpDrawDone ||
               address == kBpCopyExecute;
    }

    // Cycles of work done since construction.
    uint64_t cycles() const { return cycles_; }
    uint64_t pixels() const { return pixels_; }

private:
    size_t ExecuteOne(const uint8_t* data, size_t size, bool inList);
    size_t ExecuteList(const uint8_t* data, size_t size);
    bool DrawPrimitive(uint8_t opcode, const uint8_t* data, size_t size, size_t& used);
    void LoadIndexed(uint32_t array, uint32_t index, uint32_t word);
    // `count` big-endian words into XF memory from `address` (all inside it).
    void LoadXfMemory(uint16_t address, const uint8_t* words, uint32_t count);
    void HandleBp(uint8_t address, uint32_t value);
    // Tell the renderer when a register write may change what a draw takes.
    void NoteXfWrite(uint16_t address);
    void NoteBpWrite(uint8_t address, uint32_t value);
    // The CPU may change the state outside the command stream from here on
    // (GXInit starts it afresh).
    void ForgetKeptRegisters() {
        for (uint64_t& bits : bpKept_) {
            bits = 0;
        }
        // The CPU may change the address map too.
        resolvedArrays_.Forget();
    }
    // Adds the pixels the renderer counted since the last call to the
    // processor's counters and its time.
    void TakePixels() {
        const uint64_t counted = renderer_.pixelsShaded() - pixelsTaken_;
        pixelsTaken_ += counted;
        pixels_ += counted;
        cycles_ += counted * GpuCost::kPerPixel;
    }

    GpuState& state_;
    Efb& efb_;
    AddressMap& memory_;
    Renderer renderer_;
    Sink sink_;
    uint64_t cycles_ = 0;
    uint64_t pixels_ = 0;
    uint64_t pixelsTaken_ = 0;          // of the renderer's pixelsShaded
    std::vector<ClipVertex> vertices_;  // a primitive's, transformed
    // Bit per BP register this processor wrote since it last had the state
    // out of its hands: the register's decoded fields are what its raw value
    // in the state decodes to.
    uint64_t bpKept_[4] = {};
    // The vertex arrays' memory resolved since the state was last out of
    // this processor's hands (ForgetKeptRegisters).
    ResolvedArrays resolvedArrays_;
};

}  // namespace gx
