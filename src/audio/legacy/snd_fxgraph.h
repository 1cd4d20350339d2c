#pragma once

// Effect-bus graphs: a bus of the legacy mixer can be given a graph of filter
// nodes built from a compact description, a list of node descriptors and a
// list of connections for one of six channel layouts, mapped onto the
// mixer's output channels. Nothing in the game builds one.
//
// Descriptor (4 or 8 bytes): [0] type 0-9, [1] output channel (0 none; a
// splitter's low nibble is its first output's channel, the high nibble its
// second's), then big-endian signed 16-bit parameters at 2, 4 and 6.
// Connection (12 bytes): source index and destination index (big-endian
// u32), source port, destination port, 2 bytes not read.

#include <cstdint>

struct SFILTERNODE;

struct BUSNODE_INSTANCE {
    uint32_t nodeCounts[6] = {};        // by layout - 1
    uint32_t connectionCounts[6] = {};  // by layout - 1
    SFILTERNODE** nodes = nullptr;
    // Slot 0 collects dropped channels, slots 1-6 the mixer's outputs.
    SFILTERNODE** outputs = nullptr;
    int32_t layout = 0;
    int32_t sourceIndex = 0;
    float gains[2][6] = {};
    int32_t finalWord = 0;
};

// The description the builder reads, with the sizes of both lists (the
// lists are outside data).
struct SNDFXDESCRIPTION {
    const uint8_t* modlist = nullptr;
    int32_t modlistBytes = 0;
    const uint8_t* conlist = nullptr;
    int32_t conlistBytes = 0;
};
extern SNDFXDESCRIPTION gSndFxDescription;

// The output-table slot of `channel` (1-6) of a layout on `outputs`
// outputs; 0 when dropped or out of range.
int remap(int layout, int outputs, int channel);

// Builds the graph of `bus` from gSndFxDescription. 0, or -1 with nothing
// built when the description does not hold what its counts say, names a
// node type above 9, or connects nodes that do not exist, or when memory
// runs out.
int SNDMIXI_initfx(int rate, const void* unused, int bus, BUSNODE_INSTANCE* instance);
// Frees a built graph's nodes and tables.
void SNDMIXI_freefx(BUSNODE_INSTANCE* instance);
