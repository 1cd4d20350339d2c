#pragma once

// Enumerations and the allocation flags word shared by every entry point of
// the memory system.

#include <cstdint>

namespace Memory {

enum eHeapType : int {
    kGeneralHeap_Mem1 = 0,
    kGeneralHeap_Mem2 = 1,
};

// How much a statistics print shows: 0 nothing; 2 is what every allocation
// failure asks for; 4 is a heap that cannot grow. Levels 4 and 5 are the
// detailed ones.
enum eDisplayLevel : int {};

// Passed through to the statistics print; every caller passes 0.
enum eBlockFilterType : int {};

// Bits of the allocation flags word. Bits not listed here are ignored.
constexpr int kAllocNoPool = 0x8;          // aligned forms: keep the request out of the pools
constexpr int kAllocFillAB = 0x20;         // fill with 0xAB (unless zeroing)
constexpr int kAllocTop = 0x100;           // take the block from the top of the heap
constexpr int kAllocMem2 = 0x4000;         // general requests from Gen_Mem2
constexpr int kAllocEngineNew = 0x200000;  // set by the flagged operator new forms
constexpr int kAllocZero = 0x2000000;      // zero the returned bytes
constexpr int kAllocArray = 0x4000000;     // set by the array forms
constexpr int kAllocAlignShift = 29;       // alignment code: 4 << code bytes

// Requests below this size go to the pools through vkNew.
constexpr unsigned long kPoolLimit = 576;

}  // namespace Memory
