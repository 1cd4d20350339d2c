// Visibility-curtain records from outside, handed to the game's occlusion
// manager as the chunk resolver hands them over, with the renderer it asks
// installed (the tests' recording renderer: a box is outside when it lies
// apart from the viewing volume). Input: bytes 0-11 the eye (three
// big-endian floats); then up to 40 records, each a 16-bit big-endian length
// and that many bytes, each in a buffer of its own exact size, as a chunk
// holds it. Each view is taken from the eye and from its mirror image; half
// the curtains are removed between views, then the rest. What the culling
// reads must name curtains still held.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/files/ByteOrder.h"
#include "gameflow/render/cOcclusionMan.h"
#include "length_prefixed_records.h"
#include "support/game_render_recorder.h"

namespace {

constexpr size_t kMaxRecords = 40;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

tBoundBox Volume() {
    tBoundBox box;
    box.min = t4Vector(-1.0e5f, -1.0e5f, -1.0e5f, 1.0f);
    box.max = t4Vector(1.0e5f, 1.0e5f, 1.0e5f, 1.0f);
    return box;
}

bool Held(const cOcclusionMan& occlusion, const tVisCurtainRecord* curtain) {
    for (const tVisCurtainRecord* held = occlusion.head(); held != nullptr; held = held->next) {
        if (held == curtain) {
            return true;
        }
    }
    return false;
}

void View(cOcclusionMan& occlusion, const t4Vector& eye) {
    occlusion.updateView(Volume(), eye, t4mat::Identity);
    const int32_t active = occlusion.curtainCount();
    Check(active >= 0 && active <= cOcclusionMan::kMaxActive);
    Check(active <= occlusion.numCandidates());
    Check(occlusion.numCandidates() <= cOcclusionMan::kMaxCandidates);
    Check(occlusion.activeMask() == (1u << active) - 1u);
    for (int i = 0; i < occlusion.numCandidates(); ++i) {
        Check(Held(occlusion, occlusion.candidate(i).curtain));
    }
    // The list is walked both ways, as removal relinks it.
    int32_t count = 0;
    const tVisCurtainRecord* previous = nullptr;
    for (const tVisCurtainRecord* held = occlusion.head(); held != nullptr; held = held->next) {
        Check(held->previous == previous);
        previous = held;
        ++count;
    }
    Check(count == occlusion.count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) {
        return 0;
    }
    auto f32 = [&](size_t offset) {
        return std::bit_cast<float>(static_cast<uint32_t>(JX::Endian::big_get(data + offset, 4)));
    };
    const t4Vector eye(f32(0), f32(4), f32(8), 1.0f);
    const t4Vector mirrored(-eye.x, -eye.y, -eye.z, 1.0f);

    const fuzzsupport::LengthPrefixedRecords split =
        fuzzsupport::SplitLengthPrefixedRecords(data, size, 12, kMaxRecords);
    const auto& records = split.bytes;
    const auto& sizes = split.sizes;

    support::InstalledGameRenderer installed;
    installed.recorder.volume = Volume();
    {
        cOcclusionMan occlusion;
        for (size_t i = 0; i < records.size(); ++i) {
            occlusion.addVisCurtain(records[i].get(), sizes[i]);
        }
        View(occlusion, eye);
        View(occlusion, mirrored);
        for (size_t i = 0; i < records.size(); i += 2) {
            occlusion.removeVisCurtain(records[i].get());
        }
        View(occlusion, eye);
        for (size_t i = 1; i < records.size(); i += 2) {
            occlusion.removeVisCurtain(records[i].get());
        }
        Check(occlusion.count() == 0);
        View(occlusion, mirrored);
    }
    return 0;
}
