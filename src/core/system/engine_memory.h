#pragma once

// The calls into the memory system that start-up, the main loop and the load
// statistics make, gathered in one place.

#include <cstdint>

namespace engine_memory {

enum class eGeneralHeap { kGenMem1, kGenMem2 };

// Start-up steps: the memory system takes both (aligned) arenas whole, then
// checks itself.
void InitMemorySystem();
void ValidateMemory();

// Consolidates Gen_Mem1, then Gen_Mem2, each under the memory lock. Does
// nothing before the memory system runs.
void ConsolidateGeneralHeaps();

// Free bytes of a general heap; 0 before the memory system runs.
uint32_t GeneralHeapFreeBytes(eGeneralHeap heap);

}  // namespace engine_memory
