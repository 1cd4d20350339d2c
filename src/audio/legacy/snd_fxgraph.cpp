// The effect-bus graph builder.

#include "audio/legacy/snd_fxgraph.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/legacy/sfilter/sfilter.h"
#include "audio/legacy/sfilter/sfilter_amplf.h"
#include "audio/legacy/sfilter/sfilter_echo.h"
#include "audio/legacy/sfilter/sfilter_fir8.h"
#include "audio/legacy/sfilter/sfilter_lpfrc.h"
#include "audio/legacy/sfilter/sfilter_mixer.h"
#include "audio/legacy/sfilter/sfilter_reson.h"
#include "audio/legacy/sfilter/sfilter_splitter.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_mixer.h"

// Builds and tears down the filter graph of one effect bus from the packed big-endian bytes this
// variable describes. SNDMIXI_initfx first checks both lists, then makes a node per module
// descriptor with CreateNode, enters those with a channel in the output slots chosen by remap, and
// finally links them. SNDMIXI_freefx undoes this and also cleans up after a build that failed
// midway. The description must be filled in before a build, and the instance's layout and node
// counts must stay the same until the graph is freed, because they tell how many nodes to release.
SNDFXDESCRIPTION gSndFxDescription;

namespace {

// Has to match the highest case in CreateNode, as the check in SNDMIXI_initfx lets through every
// type up to it.
constexpr int kMaxType = 9;
// Two 32-bit node indices, then the two port numbers at bytes 8 and 9; bytes 10 and 11 are not
// read.
constexpr int kConnectionBytes = 12;
// One slot for each value remap can return: 1-6 for outputs and 0 for channels that have none.
constexpr int kOutputSlots = 7;

// [layout - 1][outputs - 1][channel - 1]
constexpr uint8_t kMapChannel[6][6][6] = {
    {{1}, {1}, {1}, {1}, {1}, {1}},
    {{0, 0}, {1, 2}, {1, 3}, {1, 3}, {1, 4}, {1, 4}},
    {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 0, 3}, {2, 1, 4}, {2, 1, 4}},
    {{}, {}, {}, {1, 2, 3, 4}, {1, 3, 4, 5}, {1, 3, 4, 5}},
    {{}, {}, {}, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    {{}, {}, {}, {}, {}, {1, 2, 3, 4, 5, 6}},
};

// Must cover the highest offset CreateNode reads for the type, since the bounds check relies on
// it. Types 1, 4 and 5 read up to byte 7, while types 2, 3 and 6 stop at byte 3.
int DescriptorBytes(int type) {
    switch (type) {
        case 1:
        case 4:
        case 5:
        case 7:
            return 8;
        default:
            return 4;
    }
}

// The step through 16 bits gives the sign: bytes FF 00 become -256, not 65280.
int32_t S16(const uint8_t* descriptor, int offset) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(descriptor[offset] << 8 | descriptor[offset + 1]));
}

uint32_t U32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Constructs the node in engine memory, or gives null when there is none. SNDMIXI_freefx later
// hands the SFILTERNODE pointer to Free, so that base must lie at the very start of Node.
template <class Node>
SFILTERNODE* Allocate(qz::audio::core::System* system) {
    void* block =
        system->Alloc(static_cast<uint32_t>(sizeof(Node)), "Software Effect Filter State", 16);
    return block != nullptr ? new (block) Node : nullptr;
}

// Expects a descriptor that has passed the checks of SNDMIXI_initfx. Null means an unknown type or
// no memory, and the caller then drops the whole graph.
SFILTERNODE* CreateNode(qz::audio::core::System* system, const uint8_t* d, int32_t rate256) {
    const int type = d[0];
    SFILTERNODE* node = nullptr;
    switch (type) {
        case 0:
            if ((node = Allocate<SRCSTATE>(system)) != nullptr) {
                SFILTER_createsource(static_cast<SRCSTATE*>(node));
            }
            break;
        case 1:
            if ((node = Allocate<LPFRCSTATE>(system)) != nullptr) {
                auto* lpf = static_cast<LPFRCSTATE*>(node);
                SFILTER_createlpfRC(lpf);
                // Values multiplied by 256 share the 8 fraction bits of rate256, so 1000 becomes
                // 256000. The place of the rate in the array differs from type to type.
                const int32_t params[3] = {S16(d, 4) * 256, rate256, S16(d, 6)};
                SFILTER_modifyLPFRC(lpf, params);
            }
            break;
        case 2:
        case 3:
            if ((node = Allocate<FIR8STATE>(system)) != nullptr) {
                auto* fir = static_cast<FIR8STATE*>(node);
                // Types 2 and 3 share one state type and the same parameters and differ in the
                // functions called.
                const int32_t params[2] = {S16(d, 2) * 256, rate256};
                if (type == 2) {
                    SFILTER_createlpfFIR8(fir);
                    SFILTER_modifyLPFFIR8(fir, params);
                } else {
                    SFILTER_createhpfFIR8(fir);
                    SFILTER_modifyHPFFIR8(fir, params);
                }
            }
            break;
        case 4:
            if ((node = Allocate<FIR8STATE>(system)) != nullptr) {
                auto* fir = static_cast<FIR8STATE*>(node);
                SFILTER_createbpfFIR8(fir);
                const int32_t params[3] = {S16(d, 4) * 256, S16(d, 6) * 256, rate256};
                SFILTER_modifyBPFFIR8(fir, params);
            }
            break;
        case 5:
            if ((node = Allocate<RESONSTATE>(system)) != nullptr) {
                auto* reson = static_cast<RESONSTATE*>(node);
                SFILTER_createreson(reson);
                const int32_t params[4] = {S16(d, 2) * 256, rate256, S16(d, 4) * 256, S16(d, 6)};
                SFILTER_modifyRESON(reson, params);
            }
            break;
        case 6:
            if ((node = Allocate<AMPLFSTATE>(system)) != nullptr) {
                auto* amp = static_cast<AMPLFSTATE*>(node);
                SFILTER_createamplf(amp);
                // The gain has 8 fraction bits: 256 is 1.0 and 128 is 0.5.
                amp->gain = static_cast<float>(S16(d, 2)) / 256.0f;
            }
            break;
        case 7:
            if ((node = Allocate<ECHOSTATE>(system)) != nullptr) {
                auto* echo = static_cast<ECHOSTATE*>(node);
                SFILTER_createecho(echo);
                const int32_t params[3] = {S16(d, 2), rate256, S16(d, 4) * 256};
                SFILTER_modifyECHO(echo, params);
            }
            break;
        case 8:
            if ((node = Allocate<MIXERSTATE>(system)) != nullptr) {
                SFILTER_createmixer(static_cast<MIXERSTATE*>(node));
            }
            break;
        case 9:
            if ((node = Allocate<SPLITSTATE>(system)) != nullptr) {
                SFILTER_createsplitter(static_cast<SPLITSTATE*>(node));
            }
            break;
        default:
            break;
    }
    return node;
}

}  // namespace

// Gives 0 for arguments outside 1-6 and for channels the table leaves out. With layout 2, channel
// 2 goes to slot 2 on two outputs, 3 on four and 4 on six.
int remap(int layout, int outputs, int channel) {
    if (layout < 1 || layout > 6 || outputs < 1 || outputs > 6 || channel < 1 || channel > 6) {
        return 0;
    }
    return kMapChannel[layout - 1][outputs - 1][channel - 1];
}

void SNDMIXI_freefx(BUSNODE_INSTANCE* instance) {
    qz::audio::core::System* system = SndEngine();
    if (instance == nullptr || system == nullptr) {
        return;
    }
    const int layout = instance->layout;
    const int count =
        layout >= 1 && layout <= 6 ? static_cast<int>(instance->nodeCounts[layout - 1]) : 0;
    if (instance->nodes != nullptr) {
        for (int i = 0; i < count; ++i) {
            // Entries are null from the point where a build stopped.
            if (SFILTERNODE* node = instance->nodes[i]) {
                SFILTER_restore(node);
                system->Free(node);
            }
        }
        system->Free(instance->nodes);
    }
    // The output slots refer to nodes already released through the node list, so just the array
    // itself goes.
    system->Free(instance->outputs);
    instance->nodes = nullptr;
    instance->outputs = nullptr;
}

// Returns 0, or -1 with no graph left behind. The array pointers are overwritten without a look at
// their old values, so an earlier graph must be freed first.
int SNDMIXI_initfx(int rate, const void* /*unused*/, int bus, BUSNODE_INSTANCE* instance) {
    qz::audio::core::System* system = SndEngine();
    const SNDFXDESCRIPTION& description = gSndFxDescription;
    if (instance == nullptr || system == nullptr || instance->layout < 1 || instance->layout > 6) {
        return -1;
    }
    const uint32_t count = instance->nodeCounts[instance->layout - 1];
    const uint32_t links = instance->connectionCounts[instance->layout - 1];
    // Check the whole description before building anything.
    int64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Four bytes is the shortest descriptor; having them also makes the type byte readable.
        if (description.modlist == nullptr || offset + 4 > description.modlistBytes) {
            return -1;
        }
        const int type = description.modlist[offset];
        if (type > kMaxType) {
            return -1;
        }
        offset += DescriptorBytes(type);
        // Catches an 8-byte descriptor of which just the first half lies within the list.
        if (offset > description.modlistBytes) {
            return -1;
        }
    }
    if (static_cast<int64_t>(links) * kConnectionBytes > description.conlistBytes ||
        (links > 0 && description.conlist == nullptr)) {
        return -1;
    }
    for (uint32_t i = 0; i < links; ++i) {
        const uint8_t* c = description.conlist + static_cast<size_t>(i) * kConnectionBytes;
        // Both numbers index the node array later without another check. With no nodes, any link
        // fails here.
        if (U32(c) >= count || U32(c + 4) >= count) {
            return -1;
        }
    }
    // Keeps the array's byte size well within the 32 bits passed to Alloc.
    if (count > 0x100000) {
        return -1;
    }

    system->Lock();
    instance->outputs = static_cast<SFILTERNODE**>(
        system->Alloc(static_cast<uint32_t>(sizeof(SFILTERNODE*) * kOutputSlots),
                      "Software Effect State (phead)", 16));
    // At least one entry is requested, so an empty graph does not ask for zero bytes and null can
    // stand for failure.
    instance->nodes = static_cast<SFILTERNODE**>(
        system->Alloc(static_cast<uint32_t>(sizeof(SFILTERNODE*) * std::max<uint32_t>(count, 1)),
                      "Software Effect (pfilterlist)", 16));
    bool ok = instance->outputs != nullptr && instance->nodes != nullptr;
    if (ok) {
        // Both arrays are cleared before the first node is made, so that SNDMIXI_freefx can tell
        // built entries from missing ones.
        std::fill(instance->outputs, instance->outputs + kOutputSlots, nullptr);
        std::fill(instance->nodes, instance->nodes + std::max<uint32_t>(count, 1), nullptr);
    }
    // 48000 Hz becomes 12288000. Rates above 8388607 would overflow 32 bits and are held at the
    // maximum, negative ones at 0.
    const int32_t rate256 =
        static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(rate) * 256, 0, INT32_MAX));
    const int outputs = sndmix.outputChannels;
    int sourceIndex = -1;
    offset = 0;
    for (uint32_t i = 0; i < count && ok; ++i) {
        const uint8_t* d = description.modlist + offset;
        SFILTERNODE* node = CreateNode(system, d, rate256);
        instance->nodes[i] = node;
        ok = node != nullptr;
        if (!ok) {
            break;
        }
        if (d[0] == 0 && sourceIndex < 0) {
            sourceIndex = static_cast<int>(i);
        }
        const int channel = d[1];
        // A type 9 node can serve two channels, one in each half of the byte. 0x21 names channels
        // 1 and 2, which for layout 2 on six outputs puts the same node in slots 1 and 4. Where
        // nodes share a slot, the later one replaces the earlier.
        if (d[0] == 9) {
            if ((channel & 15) != 0) {
                instance->outputs[remap(instance->layout, outputs, channel & 15)] = node;
            }
            if ((channel >> 4) != 0) {
                instance->outputs[remap(instance->layout, outputs, channel >> 4)] = node;
            }
        } else if (channel != 0) {
            instance->outputs[remap(instance->layout, outputs, channel)] = node;
        }
        offset += DescriptorBytes(d[0]);
    }
    // Links wait until all nodes exist, because a connection may name a node that comes later in
    // the list.
    for (uint32_t i = 0; i < links && ok; ++i) {
        const uint8_t* c = description.conlist + static_cast<size_t>(i) * kConnectionBytes;
        // A taken or invalid port leaves the graph without that link.
        SFILTER_connect(instance->nodes[U32(c)], instance->nodes[U32(c + 4)], c[8], c[9]);
    }
    system->Unlock();
    if (!ok) {
        SNDMIXI_freefx(instance);
        return -1;
    }
    sndfx.status = 3000;
    // Clears one slice of this bus so the new graph does not start on samples left from before.
    if (sndfx.busBuffers != nullptr && bus >= 0 && bus < gMaxFxBuses &&
        sndfx.busBuffers[bus] != nullptr) {
        std::fill(sndfx.busBuffers[bus], sndfx.busBuffers[bus] + kMixSliceFrames, 0.0f);
    }
    // Without a type 0 node the index equals the node count, one past the last valid entry, so
    // compare it with the count before using it.
    instance->sourceIndex = sourceIndex < 0 ? static_cast<int>(count) : sourceIndex;
    for (auto& row : instance->gains) {
        std::fill(std::begin(row), std::end(row), 1.0f);
    }
    instance->finalWord = 0;
    return 0;
}
