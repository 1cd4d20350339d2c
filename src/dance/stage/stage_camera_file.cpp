/*
 * Converts stage camera placements between memory and a big-endian file image, and can compute
 * them from the grid's cell positions instead. Reader and writer walk the same fixed layout,
 * tables first, then duration, count and intro entries, so a change to one needs the same change
 * in the other. The computed path fills only the two tables and leaves the intro cameras and
 * duration in the output as they were.
 */
#include "dance/stage/stage_camera_file.h"

#include <bit>
#include <cmath>

#include "core/files/ByteOrder.h"

namespace stagecam {

namespace {

float GetFloat(const uint8_t* bytes) {
    return std::bit_cast<float>(JX::Endian::big_get(bytes, 4));
}

void PutFloat(uint8_t* bytes, float value) {
    JX::Endian::big_put(bytes, std::bit_cast<uint32_t>(value), 4);
}

tCameraLoc GetEntry(const uint8_t* bytes) {
    tCameraLoc loc;
    loc.position = t3Vector(GetFloat(bytes), GetFloat(bytes + 4), GetFloat(bytes + 8));
    loc.target = t3Vector(GetFloat(bytes + 12), GetFloat(bytes + 16), GetFloat(bytes + 20));
    return loc;
}

void PutEntry(uint8_t* bytes, const tCameraLoc& loc) {
    PutFloat(bytes, loc.position.x);
    PutFloat(bytes + 4, loc.position.y);
    PutFloat(bytes + 8, loc.position.z);
    PutFloat(bytes + 12, loc.target.x);
    PutFloat(bytes + 16, loc.target.y);
    PutFloat(bytes + 20, loc.target.z);
}

// The count is stored as a float and truncated, as the console's conversion
// does: NaN and anything below 1 give 0, huge values saturate.
uint32_t TruncateCount(float value) {
    // Written as a negated test because every ordered comparison with NaN is false, so NaN lands
    // here too. A value of 2.9 passes on and becomes 2.
    if (!(value >= 1.0f)) {
        return 0;
    }
    // 4294967296 is 2 to the 32nd, the first whole number a uint32_t cannot hold; casting it would
    // be undefined behaviour.
    if (value >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

tCameraLoc FrameAround(const t4Vector& centre, float back, float up) {
    tCameraLoc loc;
    loc.position = t3Vector(centre.x, centre.y - back, centre.z + up);
    loc.target = t3Vector(centre.x, centre.y, centre.z);
    return loc;
}

}  // namespace

eReadResult ReadCameraFile(const uint8_t* data, size_t size, tStageCameras& out) {
    // Everything before the intro cameras has a fixed size, so this one check covers the table,
    // duration and count reads below. `out` is untouched on this return.
    if (data == nullptr || size < kIntroOffset) {
        return eReadResult::kTooShort;
    }
    for (uint32_t i = 0; i < kSingleCount; ++i) {
        out.single[i] = GetEntry(data + i * kEntryBytes);
    }
    const uint8_t* pairs = data + kSingleCount * kEntryBytes;
    for (uint32_t i = 0; i < kPairCount; ++i) {
        out.pair[i] = GetEntry(pairs + i * kEntryBytes);
    }
    out.introDuration = GetFloat(data + kDurationOffset);
    const uint32_t stated = TruncateCount(GetFloat(data + kCountOffset));
    // Whole entries only: 50 bytes past kIntroOffset hold 2 cameras, so a stated count of 5
    // becomes 2 and the result is kCountCut.
    const size_t held = (size - kIntroOffset) / kEntryBytes;
    uint32_t count = stated;
    if (count > held) {
        count = static_cast<uint32_t>(held < kMaxIntroCameras ? held : kMaxIntroCameras);
    }
    if (count > kMaxIntroCameras) {
        count = kMaxIntroCameras;
    }
    out.intro.assign(count, tCameraLoc{});
    for (uint32_t i = 0; i < count; ++i) {
        out.intro[i] = GetEntry(data + kIntroOffset + size_t{i} * kEntryBytes);
    }
    return count == stated ? eReadResult::kRead : eReadResult::kCountCut;
}

std::vector<uint8_t> WriteCameraFile(const tStageCameras& cameras) {
    const uint32_t count = cameras.intro.size() < kMaxIntroCameras
                               ? static_cast<uint32_t>(cameras.intro.size())
                               : kMaxIntroCameras;
    std::vector<uint8_t> image(kIntroOffset + size_t{count} * kEntryBytes, 0);
    for (uint32_t i = 0; i < kSingleCount; ++i) {
        PutEntry(image.data() + i * kEntryBytes, cameras.single[i]);
    }
    for (uint32_t i = 0; i < kPairCount; ++i) {
        PutEntry(image.data() + (kSingleCount + i) * kEntryBytes, cameras.pair[i]);
    }
    PutFloat(image.data() + kDurationOffset, cameras.introDuration);
    // The count after the limit is written, so reading the image back finds as many cameras as it
    // states.
    PutFloat(image.data() + kCountOffset, static_cast<float>(count));
    for (uint32_t i = 0; i < count; ++i) {
        PutEntry(image.data() + kIntroOffset + i * kEntryBytes, cameras.intro[i]);
    }
    return image;
}

void ComputeGridCameras(const t4Vector (&cells)[kGridCells][kGridCells],
                        const tGridFraming& framing, tStageCameras& out) {
    for (uint32_t y = 0; y < kGridCells; ++y) {
        for (uint32_t x = 0; x < kGridCells; ++x) {
            // The cells are indexed [x][y] while the table runs row by row in y; SingleIndex
            // bridges the two orders.
            out.single[SingleIndex(x, y)] = FrameAround(cells[x][y], framing.back, framing.up);
        }
    }
    for (uint32_t y1 = 0; y1 < kGridCells; ++y1) {
        for (uint32_t x1 = 0; x1 < kGridCells; ++x1) {
            for (uint32_t y2 = 0; y2 < kGridCells; ++y2) {
                for (uint32_t x2 = 0; x2 < kGridCells; ++x2) {
                    const t4Vector& a = cells[x1][y1];
                    const t4Vector& b = cells[x2][y2];
                    const t4Vector middle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f,
                                          (a.z + b.z) * 0.5f, 1.0f);
                    const float dx = a.x - b.x;
                    const float dy = a.y - b.y;
                    // Height is left out of the distance. Cells 300 apart in x and 400 in y give
                    // 500, so a framing.back of 600 becomes 1100; a cell paired with itself adds 0
                    // and gets its single framing.
                    const float distance = std::sqrt(dx * dx + dy * dy);
                    out.pair[PairIndex(x1, y1, x2, y2)] =
                        FrameAround(middle, framing.back + distance, framing.up);
                }
            }
        }
    }
}

// With cellSize 100 and centre (2, 2), cell (4, 1) lies at (200, -100, z).
t4Vector GridCellPosition(int x, int y, int cx, int cy, float cellSize, float z) {
    return t4Vector(cellSize * static_cast<float>(x - cx), cellSize * static_cast<float>(y - cy), z,
                    1.0f);
}

}  // namespace stagecam
