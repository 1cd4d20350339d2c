#pragma once

// A scripted graphics processor for the frame synchroniser's tests: it keeps
// what the synchroniser asked of GX and lets the test decide when tokens come
// back and breakpoints are reached.

#include <cstdint>
#include <vector>

namespace fake_gx {

struct State {
    uint8_t fifo[4096] = {};
    uint32_t writeOffset = 0;     // advances with every command
    void* breakPoint = nullptr;   // armed position, null when disabled
    uint16_t completedToken = 0;  // what GXReadDrawSync answers
    std::vector<uint16_t> tokensSet;
    std::vector<void*> copies;  // GXCopyDisp destinations, in order
    int resets = 0;             // ResetGX calls
};

State& Gx();
void Reset();

// The graphics processor finishes the frame that sent `token`: the token
// becomes readable and the draw-sync callback runs.
void CompleteToken(uint16_t token);
// The graphics processor reaches the armed breakpoint.
void ReachBreakPoint();

}  // namespace fake_gx
