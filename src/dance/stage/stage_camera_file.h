#pragma once

// The stage's camera file (".cam"): the authored camera placements of a 5 x 5
// dance grid, one per dancer cell and one per pair of cells, then the intro
// flight's duration and its cameras. Big-endian 32-bit floats, no header:
//   0      25 entries of 24 bytes, entry y * 5 + x for cell (x, y)
//   600    625 entries, entry y1 * 125 + x1 * 25 + y2 * 5 + x2
//   15600  intro duration (seconds)
//   15604  intro camera count, a float truncated to a whole number
//   15608  the intro cameras, 24 bytes each
// Each entry is position x, y, z then target x, y, z.
//
// The reader, the writer and the placements computed from the grid live here
// together so that the game, the content tool and the fuzz target share them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

namespace stagecam {

constexpr int kGridCells = 5;
constexpr uint32_t kEntryBytes = 24;
constexpr uint32_t kSingleCount = kGridCells * kGridCells;
constexpr uint32_t kPairCount = kSingleCount * kSingleCount;
constexpr uint32_t kDurationOffset = (kSingleCount + kPairCount) * kEntryBytes;  // 15,600
constexpr uint32_t kCountOffset = kDurationOffset + 4;
constexpr uint32_t kIntroOffset = kCountOffset + 4;  // 15,608
// More intro cameras than the camera flight can use are never written.
constexpr uint32_t kMaxIntroCameras = 512;

struct tCameraLoc {
    t3Vector position{0.0f, 0.0f, 0.0f};
    t3Vector target{0.0f, 0.0f, 0.0f};
};

struct tStageCameras {
    // [y * 5 + x]
    tCameraLoc single[kSingleCount];
    // [y1 * 125 + x1 * 25 + y2 * 5 + x2]
    tCameraLoc pair[kPairCount];
    float introDuration = 1.0f;
    std::vector<tCameraLoc> intro;
};

constexpr uint32_t SingleIndex(uint32_t x, uint32_t y) {
    return y * kGridCells + x;
}
constexpr uint32_t PairIndex(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    return y1 * 125 + x1 * 25 + y2 * kGridCells + x2;
}

enum class eReadResult {
    kRead,      // the whole file as it says
    kCountCut,  // the file holds fewer intro cameras than its count: the ones it holds
    kTooShort,  // not even the tables are there: nothing read
};

// Reads a camera file image. A count beyond what the image holds (or above
// kMaxIntroCameras) is cut to the cameras that are there; a NaN or negative
// count reads as 0.
eReadResult ReadCameraFile(const uint8_t* data, size_t size, tStageCameras& out);

// The file image of `cameras` (intro cameras beyond kMaxIntroCameras are left out).
std::vector<uint8_t> WriteCameraFile(const tStageCameras& cameras);

// How cameras are placed around a cell when nothing is authored: `back`
// units behind it (towards -y) and `up` units above, looking at the cell; a
// pair is framed the same way around its midpoint, pulled back further by the
// distance between its cells.
struct tGridFraming {
    float back = 600.0f;
    float up = 300.0f;
};

// Fills the single and pair tables from the cells' world positions,
// indexed [x][y].
void ComputeGridCameras(const t4Vector (&cells)[kGridCells][kGridCells],
                        const tGridFraming& framing, tStageCameras& out);

// The world position of cell (x, y) on a grid of `cellSize` whose centre
// cell (cx, cy) lies at x = y = 0, at height z.
t4Vector GridCellPosition(int x, int y, int cx, int cy, float cellSize, float z);

}  // namespace stagecam
