#pragma once

// Runs a test body on a booted machine whose memory system is started, so
// the game code's engine-heap allocations work as they do in the program.

#include <cstdint>
#include <functional>
#include <vector>

namespace gamedatatest {

void RunWithEngineHeap(const std::function<void()>& body);

// A copy of `bytes` in the engine heap, as the file layer hands out files.
uint8_t* CopyToEngineHeap(const std::vector<uint8_t>& bytes);

}  // namespace gamedatatest
