#pragma once

// The runtime's two pools and its allocator start and stop. Values of the
// collector live in the walkable GC pool; strings, tables, vectors and the
// scalar values live in the non-GC pool. Both take their memory from the
// host table's slots 0 to 2.

#include <cstddef>
#include <cstdint>

class MORPA_PoolManager;
class VexValue;

extern MORPA_PoolManager* gpGCPoolManager;
extern MORPA_PoolManager* gpNonGCPoolManager;

// Largest request the non-GC pool serves from its segments.
constexpr size_t kVexNonGCMaxPooledSize = 256;
// Largest GC value served from segments; bigger values (large host
// extension objects) become outside blocks, which the walk visits too.
constexpr size_t kVexGCMaxPooledSize = 512;

// Host setting: the pool sizes the host passes are multiplied by this
// factor, since our values are larger than the console's (default 2).
void VexSetPoolSizeScale(unsigned int scale);
unsigned int VexGetPoolSizeScale();

// Creates both pools (segment and grow sizes from the host).
void VexAllocatorInitialize(unsigned long gcSegment, unsigned long gcGrow,
                            unsigned long nonGCSegment, unsigned long nonGCGrow);
// Destroys both pools; every block goes back to the host.
void VexAllocatorShutdown();

// Raw blocks of the non-GC pool (null when it does not exist).
void* VexNonGCAlloc(size_t size);
void VexNonGCFree(void* p, size_t size);

// The GC pool as seen by the value code and the collector.
class VexValueGC_PoolManager {
public:
    static void StaticInitialize();
    static void* AllocateVexValueGC(size_t size);
    static void DeallocateVexValueGC(void* value, size_t size);
    static VexValue* GetFirstVexValue();
    // Safe to call on a value that has been deleted since it was returned.
    static VexValue* GetNextVexValue(const VexValue* value);
};
