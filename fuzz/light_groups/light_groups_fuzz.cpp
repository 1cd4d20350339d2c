// Light-group control records from outside, handed to the game's light-group
// manager as the chunk resolver hands them over, with the world installed
// around it: a streamed hull (hull 2, as the disc's worlds number it) whose
// tables hold 512 lit instances and 512 halos, so the records' ids resolve to
// lights the patterns drive. Input: byte 0 bit 0 forces the series count,
// bits 1-7 are that count; byte 1 sets the pattern speed in sixteenths. Then
// up to 20 records, each a 16-bit big-endian length and that many bytes,
// each in a buffer of its own exact size, as a chunk holds it. The first is
// added twice; then the groups run over the pattern cycle, half of them are
// removed, the rest run on, and the remainder are removed. Every held
// group's lights stay between dark (0) and full (1).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/hash/Random.h"
#include "effects/cLightGroup.h"
#include "gameflow/render/cGroupControlMan.h"
#include "length_prefixed_records.h"
#include "world/stream/cHullMan.h"
#include "world/stream/stream_block.h"
#include "world/world_format.h"

namespace {

constexpr uint32_t kLights = 512;
// The hull the disc's worlds stream their records in.
constexpr uint32_t kStreamedHull = 2;
constexpr uint32_t kHulls = kStreamedHull + 1;
constexpr size_t kMaxRecords = 20;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The world's hulls for the whole run; only the streamed one has tables.
struct World {
    World() {
        cHullNode& hull = hulls[kStreamedHull];
        hull.m_counts[kStreamInstance] = kLights;
        hull.m_counts[kStreamHalo] = kLights;
        hull.allocResources();
        for (uint32_t i = 0; i < kLights; ++i) {
            const tResourceID id = MakeResourceID(kStreamedHull, i);
            tStreamDataBlock* instance = tStreamDataBlock::create(kStreamInstance, id, 0);
            instance->m_record = tInstanceRecord{};
            hull.entry(kStreamInstance, i)->m_data = instance;
            tStreamDataBlock* halo = tStreamDataBlock::create(kStreamHalo, id, 0);
            halo->m_record = tHaloRecord{};
            hull.entry(kStreamHalo, i)->m_data = halo;
        }
        cHullMan::HullNodes = hulls;
        cHullMan::NumHullNodes = kHulls;
    }
    cHullNode hulls[kHulls];
};

// A group darkens its lights as it takes them, so no input sees the levels
// another left; only the held groups' lights are looked at.
void CheckLevels(const cGroupControlMan& groups) {
    for (int index = 0; index < cGroupControlMan::kSlots; ++index) {
        const cGroupControlMan::LIGHTPATTERN& slot = groups.slot(index);
        for (int32_t i = 0; slot.record != nullptr && i < slot.numLights; ++i) {
            if (const float* level = slot.lights[i].level) {
                Check(*level >= 0.0f && *level <= 1.0f);
            }
        }
    }
}

void Run(cGroupControlMan& groups, uint32_t first, uint32_t count) {
    // Steps of 37 updates walk the whole 1024-update cycle and past its wrap.
    for (uint32_t step = 0; step < count; ++step) {
        groups.update((first + step) * 37u);
    }
    CheckLevels(groups);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static World world;
    // The patterns draw from the engine's generators: every input starts them
    // afresh, so a finding replays alone as it ran.
    VKrandom.init();
    AIrandom.init();
    cLightGroup::m_ForceOverride = data[0] & 1;
    cLightGroup::m_SeriesCount = data[0] >> 1;
    cLightGroup::m_Speed = static_cast<float>(data[1]) / 16.0f;

    const fuzzsupport::LengthPrefixedRecords split =
        fuzzsupport::SplitLengthPrefixedRecords(data, size, 2, kMaxRecords);
    const auto& records = split.bytes;
    const auto& sizes = split.sizes;
    {
        cGroupControlMan groups;
        for (size_t i = 0; i < records.size(); ++i) {
            groups.addGroupControl(records[i].get(), sizes[i]);
        }
        if (!records.empty()) {
            groups.addGroupControl(records[0].get(), sizes[0]);
        }
        Check(groups.heldGroups() <= cGroupControlMan::kSlots);
        Run(groups, 0, 40);
        for (size_t i = 0; i < records.size(); i += 2) {
            groups.removeGroupControl(records[i].get());
        }
        Run(groups, 40, 12);
        for (size_t i = 1; i < records.size(); i += 2) {
            groups.removeGroupControl(records[i].get());
        }
        Check(groups.heldGroups() == 0);
        Run(groups, 52, 2);
    }
    return 0;
}
