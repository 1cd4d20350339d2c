/*
 * Keeps the dance grid: the world position of each cell, the cells the dancers occupy, and the
 * cameras to use for those cells. The name must be set before createStage, which fills the cell
 * table and then loads the camera file named after the stage, or computes cameras from the grid
 * when that file is unusable. Table lookups clamp their coordinates to the full table, while
 * isInside tests the actual grid size. Cell positions are indexed by x first, the camera tables by
 * y first.
 */
#include "dance/stage/Stage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/files/VKFileSystem.h"
#include "core/hash/Random.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/CommonBE.h"

namespace {

// Heap flags of the camera file's read: a temporary from the top of the heap.
constexpr int kCameraFileFlags = 0x8100;

// A w of 1 makes the vector a point, so matrix translations apply to it.
t4Vector WithW(const t3Vector& v) {
    return t4Vector(v, 1.0f);
}

}  // namespace

// An unused reservation starts as kNoCell because (0, 0) is a real cell. The whole table is
// filled, so a lookup outside the later grid still reads a defined point.
cStage::cStage(bool bumping, bool useReservations)
    : m_bumping(bumping), m_useReservations(useReservations) {
    for (int i = 0; i < 2; ++i) {
        m_initial[i] = t2Vector(0.0f, 0.0f);
        m_current[i] = t2Vector(0.0f, 0.0f);
        m_last[i] = t2Vector(0.0f, 0.0f);
        m_reserved[i] = useReservations ? kNoCell : t2Vector(0.0f, 0.0f);
    }
    for (auto& column : m_cellPositions) {
        for (t4Vector& cell : column) {
            cell = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

cStage::~cStage() {
    m_gridWidth = 0;
    m_gridDepth = 0;
    m_name[0] = '\0';
    m_origin = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    m_direction = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

// A null, empty or one-letter name leaves the stage name empty.
void cStage::setName(const char* name) {
    m_name[0] = '\0';
    if (name == nullptr) {
        return;
    }
    size_t length = std::strlen(name);
    // The world names end in the variant letter, which the stage drops.
    length = length > 0 ? length - 1 : 0;
    // The cut comes after the variant letter is dropped, and leaves room for the terminator
    // written below.
    if (length > static_cast<size_t>(kMaxNameLength)) {
        length = kMaxNameLength;
    }
    std::memcpy(m_name, name, length);
    m_name[length] = '\0';
}

void cStage::getCameraPath(char* out, size_t size) const {
    std::snprintf(out, size, "%s%s%s", kCameraFolder, m_name, kCameraSuffix);
}

void cStage::setStageGridSize(const t2Vector& size) {
    // Truncated to unsigned; the tables hold at most 5 x 5 cells.
    const auto cells = [](float value) -> uint32_t {
        // Written as a negated comparison so that NaN also gives 0; casting NaN or a negative
        // value to unsigned would be undefined. A size of 4.7 gives 4 cells, 0.5 gives 0 and 9
        // gives 5.
        if (!(value >= 1.0f)) {
            return 0;
        }
        return value >= static_cast<float>(kMaxGrid) ? kMaxGrid : static_cast<uint32_t>(value);
    };
    m_gridWidth = cells(size.x);
    m_gridDepth = cells(size.y);
}

void cStage::createStage(const t2Vector& gridSize, const t4Vector& origin,
                         const t4Vector& direction, float cellSize) {
    m_origin = origin;
    m_direction = direction;
    setStageGridSize(gridSize);
    // Index of the centre column: 5 columns give 2, 4 columns give 1.5 and so 1. The test for 0
    // keeps the unsigned subtraction from wrapping.
    const int cx =
        static_cast<int>(0.5f * static_cast<float>(m_gridWidth > 0 ? m_gridWidth - 1 : 0));
    const int cy =
        static_cast<int>(0.5f * static_cast<float>(m_gridDepth > 0 ? m_gridDepth - 1 : 0));
    for (uint32_t x = 0; x < m_gridWidth; ++x) {
        for (uint32_t y = 0; y < m_gridDepth; ++y) {
            // Table entries beyond the grid size are not touched here and keep their earlier
            // values.
            m_cellPositions[x][y] = stagecam::GridCellPosition(
                static_cast<int>(x), static_cast<int>(y), cx, cy, cellSize, origin.z);
        }
    }
    if (cCommonBE::Data.gameType != kGameTypeCutScene) {
        loadCameraLoc();
    }
}

// Spreads the flat tables over the stage's nested arrays; the flat order is left to SingleIndex
// and PairIndex. The intro list is moved out, so the caller's cameras should not be used
// afterwards.
void cStage::takeCameras(stagecam::tStageCameras& cameras) {
    for (uint32_t y = 0; y < kMaxGrid; ++y) {
        for (uint32_t x = 0; x < kMaxGrid; ++x) {
            m_single[y][x] = cameras.single[stagecam::SingleIndex(x, y)];
        }
    }
    for (uint32_t y1 = 0; y1 < kMaxGrid; ++y1) {
        for (uint32_t x1 = 0; x1 < kMaxGrid; ++x1) {
            for (uint32_t y2 = 0; y2 < kMaxGrid; ++y2) {
                for (uint32_t x2 = 0; x2 < kMaxGrid; ++x2) {
                    m_pair[y1][x1][y2][x2] = cameras.pair[stagecam::PairIndex(x1, y1, x2, y2)];
                }
            }
        }
    }
    m_introDuration = cameras.introDuration;
    m_introCameras = std::move(cameras.intro);
}

void cStage::takeComputedCameras() {
    // With 25 single and 625 pair cameras the tables are large, so they are held on the heap
    // rather than the stack.
    auto cameras = std::make_unique<stagecam::tStageCameras>();
    stagecam::ComputeGridCameras(m_cellPositions, stagecam::tGridFraming{}, *cameras);
    // One intro camera, the one over the centre cell.
    const t2Vector centre = getDancerDefaultInitialPositionSingle();
    cameras->intro.assign(
        1, cameras->single[stagecam::SingleIndex(TableIndex(centre.x), TableIndex(centre.y))]);
    cameras->introDuration = 1.0f;
    takeCameras(*cameras);
}

// Only an image too short for its tables is replaced by computed cameras; one with a shortened
// intro list is still used. The result goes back to the caller for its message.
stagecam::eReadResult cStage::loadCameraImage(const uint8_t* data, size_t size) {
    auto cameras = std::make_unique<stagecam::tStageCameras>();
    const stagecam::eReadResult result = stagecam::ReadCameraFile(data, size, *cameras);
    if (result == stagecam::eReadResult::kTooShort) {
        takeComputedCameras();
    } else {
        takeCameras(*cameras);
    }
    return result;
}

// A missing or short file is reported but not fatal, since both cases end with cameras computed
// from the grid.
void cStage::loadCameraLoc() {
    char path[96];
    getCameraPath(path, sizeof path);
    uint32_t size = 0;
    auto* data = static_cast<uint8_t*>(cVKFileSystem::Load(path, &size, kCameraFileFlags, false));
    if (data == nullptr) {
        std::fprintf(stderr, "stage: %s cannot be read; the cameras are placed from the grid\n",
                     path);
        takeComputedCameras();
        return;
    }
    // Every case breaks rather than returns, so the file buffer is freed below.
    switch (loadCameraImage(data, size)) {
        case stagecam::eReadResult::kTooShort:
            std::fprintf(stderr,
                         "stage: %s is %u bytes, too short for its camera tables; the cameras "
                         "are placed from the grid\n",
                         path, size);
            break;
        case stagecam::eReadResult::kCountCut:
            std::fprintf(stderr, "stage: %s holds fewer intro cameras than it lists; %u are used\n",
                         path, getIntroCamCountRaw());
            break;
        case stagecam::eReadResult::kRead:
            break;
    }
    delete[] data;
}

// Returns a reference into the table, through which setupStagePosition writes. Coordinates are
// clamped, so cell (7, -1) reads column 4, row 0.
t4Vector& cStage::getWorldPositionFromStagePosition(const t2Vector& cell) {
    return m_cellPositions[TableIndex(cell.x)][TableIndex(cell.y)];
}

const t4Vector& cStage::getWorldPositionFromStagePosition(const t2Vector& cell) const {
    return m_cellPositions[TableIndex(cell.x)][TableIndex(cell.y)];
}

void cStage::setupStagePosition(const t2Vector& cell, const t4Vector& position) {
    getWorldPositionFromStagePosition(cell) = position;
}

void cStage::moveStage(const t4Vector& origin, const t4Vector& direction) {
    // The shift has to be taken before m_origin is overwritten. Moving the origin from x = 100 to
    // x = 130 adds 30 to the x of each table entry; the direction is only stored and does not turn
    // the cells.
    const t4Vector shift = origin - m_origin;
    for (auto& column : m_cellPositions) {
        for (t4Vector& cell : column) {
            cell += shift;
        }
    }
    m_origin = origin;
    m_direction = direction;
}

// Coordinates are truncated toward zero before the test, so -0.5 counts as column 0, and 4.9 is
// inside a grid 5 wide.
bool cStage::isInside(const t2Vector& cell) const {
    const int x = SaturateToInt(cell.x);
    const int y = SaturateToInt(cell.y);
    return x >= 0 && static_cast<uint32_t>(x) < m_gridWidth && y >= 0 &&
           static_cast<uint32_t>(y) < m_gridDepth;
}

// When the current cell is set too, the last position is left as it was, so placing a dancer does
// not count as a move.
void cStage::setDancerInitialPosition(eDancer dancer, const t2Vector& cell, bool alsoCurrent) {
    m_initial[Slot(dancer)] = cell;
    if (alsoCurrent) {
        setDancerCurrentPosition(dancer, cell, false);
    }
}

void cStage::setDancerCurrentPosition(eDancer dancer, const t2Vector& cell, bool keepLast) {
    const int slot = Slot(dancer);
    if (keepLast) {
        // The old cell must be saved before the new one replaces it.
        m_last[slot] = m_current[slot];
    }
    m_current[slot] = cell;
}

// An id of -1 stands for no dancer and is turned away before it reaches Slot. Cells are compared
// exactly, so this relies on whole coordinates.
bool cStage::dancerWillBumpInto(eDancer other, const t2Vector& cell) const {
    if (!m_bumping || static_cast<int>(other) == -1) {
        return false;
    }
    return m_current[Slot(other)] == cell;
}

// Gathers the side neighbours that lie on the grid and are not taken by the other dancer, then
// picks one at random. With this dancer at (0, 0) and the other at (1, 0) on a 5 x 5 grid, only
// (0, 1) remains.
t2Vector cStage::getBumpedStageRandomPosition(eDancer dancer) const {
    const int slot = Slot(dancer);
    const t2Vector me = m_current[slot];
    // The two slots are 0 and 1, so 1 - slot is the other dancer.
    const t2Vector other = m_current[1 - slot];
    static constexpr t2Vector kOffsets[4] = {
        {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
    t2Vector candidates[4];
    uint32_t count = 0;
    for (const t2Vector& offset : kOffsets) {
        const t2Vector cell = me + offset;
        if (isInside(cell) && cell != other) {
            candidates[count++] = offset;
        }
    }
    // A one-cell grid leaves nowhere to go: the dancer stays.
    if (count == 0) {
        return me;
    }
    // The exit above also keeps this remainder from dividing by zero, for instance when the other
    // dancer holds the only neighbouring cell.
    return me + candidates[VKrand() % count];
}

// Turns any coordinate into a valid index from 0 to 4: 2.7 gives 2, 4 and above give 4, and
// negative values or NaN give 0. The limits are tested before the cast, which is undefined for
// values out of range.
uint32_t cStage::TableIndex(float coordinate) {
    if (!(coordinate >= 1.0f)) {
        return 0;
    }
    return coordinate >= static_cast<float>(kMaxGrid - 1) ? kMaxGrid - 1
                                                          : static_cast<uint32_t>(coordinate);
}

// The reference points into the stage's own tables, so it should not be held across a camera
// reload.
const cStage::CameraLoc& cStage::introCamera(uint32_t index) const {
    // The intro getters ask for camera 0 even on a stage without intro
    // cameras (a cut-scene stage, or a file that lists none): the camera over
    // the centre cell answers then.
    if (index < m_introCameras.size()) {
        return m_introCameras[index];
    }
    // This is the middle of the full 5 x 5 table, whatever the size of the current grid.
    return m_single[TableIndex(2.0f)][TableIndex(2.0f)];
}

t4Vector cStage::getCamInitPos() const {
    return WithW(introCamera(0).position);
}

t4Vector cStage::getCamInitTgt() const {
    return WithW(introCamera(0).target);
}

t4Vector cStage::getIntroCamPos(uint32_t index) const {
    return WithW(introCamera(index).position);
}

t4Vector cStage::getIntroCamTgt(uint32_t index) const {
    return WithW(introCamera(index).target);
}

t4Vector cStage::getSinglePlayerCameraPosition(const t2Vector& cell) const {
    // The row comes first here, the reverse of m_cellPositions; swapping the indices would give
    // the camera of the mirrored cell.
    return WithW(m_single[TableIndex(cell.y)][TableIndex(cell.x)].position);
}

t4Vector cStage::getSinglePlayerCameraTarget(const t2Vector& cell) const {
    return WithW(m_single[TableIndex(cell.y)][TableIndex(cell.x)].target);
}

// The order of the cells matters: the first picks the outer pair of indices, so exchanging the
// dancers reads another entry.
t4Vector cStage::getMultiPlayerCameraPosition(const t2Vector& first, const t2Vector& second) const {
    return WithW(
        m_pair[TableIndex(first.y)][TableIndex(first.x)][TableIndex(second.y)][TableIndex(second.x)]
            .position);
}

// Pass the cells in the same order as for the position, so that both points come from one camera.
t4Vector cStage::getMultiPlayerCameraTarget(const t2Vector& first, const t2Vector& second) const {
    return WithW(
        m_pair[TableIndex(first.y)][TableIndex(first.x)][TableIndex(second.y)][TableIndex(second.x)]
            .target);
}
