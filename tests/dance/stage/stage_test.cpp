// The stage grid: names and the camera path, cell positions, the inside
// test, bumping and the bump escape, and the camera file with its reader,
// its fallbacks and the content tool's recipe.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "core/hash/Random.h"
#include "dance/stage/Stage.h"
#include "dance/stage/stage_camera_file.h"
#include "gamedata/backend/CommonBE.h"
#include "stage_fixture.h"
#include "stagecam_recipe.h"

namespace {

using stagetest::StageTest;

// A big-endian camera file: entry i of the tables holds (i, 1, 2) looking at
// (3, 4, i); intro camera k is at (100 k, 5, 6) looking at (7, 8, 9).
std::vector<uint8_t> CameraFileImage(float countValue, int introCameras) {
    // The image holds introCameras entries of six 4-byte floats after kIntroOffset, whatever
    // countValue says, so a test can make the stored count and the real contents disagree.
    std::vector<uint8_t> image(stagecam::kIntroOffset + 24 * static_cast<size_t>(introCameras));
    const auto put = [&image](size_t at, float value) {
        // bit_cast keeps the float's exact bits, NaN included, and big_put stores them with the
        // highest byte first.
        JX::Endian::big_put(image.data() + at, std::bit_cast<uint32_t>(value), 4);
    };
    // The pair table follows the single table directly, so one index runs through both. As that
    // index is also the position's x and the target's z, a value read back tells which entry it
    // came from.
    for (size_t i = 0; i < stagecam::kSingleCount + stagecam::kPairCount; ++i) {
        const float values[6] = {static_cast<float>(i), 1, 2, 3, 4, static_cast<float>(i)};
        for (int k = 0; k < 6; ++k) {
            put(i * 24 + 4 * static_cast<size_t>(k), values[k]);
        }
    }
    put(stagecam::kDurationOffset, 2.5f);
    // The count is stored as a float, which is why fractional, negative and NaN counts can occur.
    put(stagecam::kCountOffset, countValue);
    for (int c = 0; c < introCameras; ++c) {
        const float values[6] = {100.0f * static_cast<float>(c), 5, 6, 7, 8, 9};
        for (int k = 0; k < 6; ++k) {
            put(stagecam::kIntroOffset + 24 * static_cast<size_t>(c) + 4 * static_cast<size_t>(k),
                values[k]);
        }
    }
    return image;
}

// The checks are nonfatal and made per component, so a failure shows each component that differs,
// within the few units of rounding EXPECT_FLOAT_EQ allows.
void ExpectVector(const t4Vector& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(StageTest, NameDropsItsLastLetterAndNamesTheCameraFile) {
    struct Case {
        const char* given;
        const char* stored;
        const char* path;
    };
    // A one-letter name becomes empty and an empty name stays empty; both still give a path. The
    // long name has 37 characters: without its last letter 36 remain, of which the first 30 are
    // kept.
    const Case cases[] = {
        {"academyd", "academy", "data/worlds/academy.cam"},
        {"a", "", "data/worlds/.cam"},
        {"", "", "data/worlds/.cam"},
        // Cut to 30 characters.
        {"abcdefghijklmnopqrstuvwxyz0123456789d", "abcdefghijklmnopqrstuvwxyz0123",
         "data/worlds/abcdefghijklmnopqrstuvwxyz0123.cam"},
    };
    for (const Case& c : cases) {
        cStage stage(false, true);
        stage.setName(c.given);
        EXPECT_STREQ(stage.getName(), c.stored) << c.given;
        // The longest path here needs 47 bytes: 12 for the directory, 30 for the name, 4 for the
        // extension and the terminating zero.
        char path[96];
        stage.getCameraPath(path, sizeof path);
        EXPECT_STREQ(path, c.path) << c.given;
    }
}

TEST_F(StageTest, GridCellsLieAroundTheCentreCell) {
    cStage stage(false, true);
    BuildStage(stage, 7.0f);
    EXPECT_EQ(stage.getGridWidth(), 5u);
    EXPECT_EQ(stage.getGridDepth(), 5u);
    // On a 5 x 5 grid (2, 2) is the centre cell and lies on the stage's origin, at the stage's
    // height of 7.
    ExpectVector(stage.getWorldPositionFromStagePosition(t2Vector(2, 2)), 0, 0, 7, 1);
    // Each coordinate is (cell - 2) * 125, so (0, 4) gives -250 and 250.
    ExpectVector(stage.getWorldPositionFromStagePosition(t2Vector(0, 4)), -250, 250, 7, 1);
    ExpectVector(stage.getWorldPositionFromStagePosition(t2Vector(4, 1)), 250, -125, 7, 1);
    // Moving the stage shifts every cell by the change of origin.
    stage.moveStage(t4Vector(10, 20, 7, 1), t4Vector(0, 1, 0, 0));
    // The origin moves by (10, 20), so -250 becomes -240 and 250 becomes 270. The second argument
    // changes as well, yet the cells are not turned around the origin.
    ExpectVector(stage.getWorldPositionFromStagePosition(t2Vector(0, 4)), -240, 270, 7, 1);
}

TEST_F(StageTest, InsideTruncatesTowardZero) {
    cStage stage(false, true);
    BuildStage(stage);
    // -0.5 truncates to cell 0 and counts as inside, where rounding down would give -1 and put it
    // outside. -1.2 becomes -1 and is outside; 4.9 becomes 4, the last cell, and 5.0 is one past
    // it.
    const std::pair<t2Vector, bool> cases[] = {
        {t2Vector(-0.5f, 0.0f), true},  {t2Vector(5.0f, 0.0f), false},
        {t2Vector(4.9f, 4.9f), true},   {t2Vector(-1.0f, 0.0f), false},
        {t2Vector(0.0f, -1.2f), false}, {t2Vector(0.0f, 5.0f), false},
    };
    for (const auto& [cell, inside] : cases) {
        EXPECT_EQ(stage.isInside(cell), inside) << cell.x << ", " << cell.y;
    }
}

TEST_F(StageTest, ReservationsStartFreeAndCellsKeepTheirHistory) {
    cStage stage(true, true);
    EXPECT_EQ(stage.getDancerReservedPosition(static_cast<eDancer>(1)), cStage::kNoCell);
    stage.setDancerInitialPosition(static_cast<eDancer>(1), t2Vector(3, 2), true);
    // The cell replaced here must come back as the last position. (3, 2) was given only to
    // setDancerInitialPosition, so that call has to seed the history too.
    stage.setDancerCurrentPosition(static_cast<eDancer>(1), t2Vector(3, 3), true);
    EXPECT_EQ(stage.getDancerInitialPosition(static_cast<eDancer>(1)), t2Vector(3, 2));
    EXPECT_EQ(stage.getDancerCurrentPosition(1), t2Vector(3, 3));
    EXPECT_EQ(stage.getDancerLastPosition(static_cast<eDancer>(1)), t2Vector(3, 2));
    // A real cell is reserved first so that the final check shows freeing clears it, not merely
    // that it starts out as kNoCell.
    stage.setDancerReservedPosition(static_cast<eDancer>(1), t2Vector(4, 3));
    stage.freeDancerReservedPosition(static_cast<eDancer>(1));
    EXPECT_EQ(stage.getDancerReservedPosition(static_cast<eDancer>(1)), cStage::kNoCell);
}

TEST_F(StageTest, BumpingOnlyWhenTheStageHasTwoDancers) {
    // The constructor's first argument switches bumping on; with it off, even a move onto an
    // occupied cell reports no bump.
    for (const bool bumping : {false, true}) {
        cStage stage(bumping, true);
        stage.setDancerCurrentPosition(static_cast<eDancer>(1), t2Vector(1, 2), false);
        // The dancer passed is the one standing in the way, not the one moving: only dancer 1 has
        // been placed, on (1, 2).
        EXPECT_EQ(stage.dancerWillBumpInto(static_cast<eDancer>(1), t2Vector(1, 2)), bumping);
        EXPECT_FALSE(stage.dancerWillBumpInto(static_cast<eDancer>(1), t2Vector(2, 2)));
        // A negative dancer is no obstacle, even when the cell matches and bumping is on.
        EXPECT_FALSE(stage.dancerWillBumpInto(static_cast<eDancer>(-1), t2Vector(1, 2)));
    }
}

TEST_F(StageTest, BumpedDancerGoesToAFreeNeighbour) {
    cStage stage(true, true);
    // The grid must exist first, since its size decides which neighbours are inside.
    BuildStage(stage);
    const eDancer me = static_cast<eDancer>(0);
    const eDancer other = static_cast<eDancer>(1);

    // In the corner with the other dancer beside it only one cell is left.
    stage.setDancerCurrentPosition(me, t2Vector(0, 0), false);
    // Of the four neighbours of (0, 0), two are off the grid and (1, 0) is now taken, which leaves
    // (0, 1). The diagonal cell (1, 1) is not a candidate.
    stage.setDancerCurrentPosition(other, t2Vector(1, 0), false);
    // The choice is random, so a single draw could be right by luck.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(stage.getBumpedStageRandomPosition(me), t2Vector(0, 1));
    }

    // In the middle: three cells, each about as likely.
    VKsrand(5);
    stage.setDancerCurrentPosition(me, t2Vector(2, 2), false);
    stage.setDancerCurrentPosition(other, t2Vector(1, 2), false);
    int hits[3] = {};
    // The neighbours of (2, 2) without (1, 2), where the other dancer stands.
    const t2Vector expected[3] = {t2Vector(3, 2), t2Vector(2, 1), t2Vector(2, 3)};
    for (int i = 0; i < 600; ++i) {
        const t2Vector cell = stage.getBumpedStageRandomPosition(me);
        int which = -1;
        for (int k = 0; k < 3; ++k) {
            if (cell == expected[k]) {
                which = k;
            }
        }
        // Must be fatal: carrying on with -1 would write before the start of hits.
        ASSERT_NE(which, -1) << cell.x << ", " << cell.y;
        ++hits[which];
    }
    for (int k = 0; k < 3; ++k) {
        // An even choice gives about 200 hits per cell in 600 draws. If the taken neighbour's
        // quarter all went to one other cell, the split would be near 150, 150 and 300, which this
        // limit is meant to catch.
        EXPECT_GT(hits[k], 150) << k;
    }
}

TEST_F(StageTest, CameraFileTablesAndFractionalIntroCount) {
    // 3.7 is truncated to 3, which matches the three cameras held, so the result is a plain kRead
    // and not kCountCut.
    const std::vector<uint8_t> image = CameraFileImage(3.7f, 3);
    cStage stage(true, true);
    EXPECT_EQ(stage.loadCameraImage(image.data(), image.size()), stagecam::eReadResult::kRead);
    ASSERT_EQ(stage.getIntroCamCount(), 3u);
    EXPECT_FLOAT_EQ(stage.getIntroCamTransitionDuration(), 2.5f);
    // Intro camera 2 has x = 100 * 2. The file stores three components per point; the w of 1 is
    // supplied on reading.
    ExpectVector(stage.getIntroCamPos(2), 200, 5, 6, 1);
    ExpectVector(stage.getIntroCamTgt(2), 7, 8, 9, 1);
    // The initial camera is intro camera 0, not a table entry: the centre cell's entry would read
    // (12, 1, 2).
    ExpectVector(stage.getCamInitPos(), 0, 5, 6, 1);
    // One-dancer entry y * 5 + x, two-dancer entry 25 + y1 * 125 + x1 * 25 + y2 * 5 + x2.
    ExpectVector(stage.getSinglePlayerCameraPosition(t2Vector(3, 1)), 8, 1, 2, 1);
    // Cell (3, 1) is entry 1 * 5 + 3 = 8, and the target carries the entry number in z.
    ExpectVector(stage.getSinglePlayerCameraTarget(t2Vector(3, 1)), 3, 4, 8, 1);
    // This comes to 25 + 125 + 75 + 20 + 0 = 245, for dancers on (3, 1) and (0, 4).
    const float pair = 25.0f + 1 * 125 + 3 * 25 + 4 * 5 + 0;
    ExpectVector(stage.getMultiPlayerCameraPosition(t2Vector(3, 1), t2Vector(0, 4)), pair, 1, 2, 1);
}

TEST_F(StageTest, IntroCountIsCutToTheCamerasTheFileHolds) {
    // kCountCut is expected only where the count exceeds the cameras held. NaN and negative counts
    // read as 0 without being reported as cut. The 1.0e9 row asks for 24 bytes times a billion,
    // more than 32 bits can hold, so a size worked out in 32 bits would wrap.
    const struct {
        float count;
        int held;
        uint32_t expected;
        stagecam::eReadResult result;
    } cases[] = {
        {5.0f, 2, 2u, stagecam::eReadResult::kCountCut},
        {1.0e9f, 1, 1u, stagecam::eReadResult::kCountCut},
        {std::nanf(""), 1, 0u, stagecam::eReadResult::kRead},
        {-3.0f, 0, 0u, stagecam::eReadResult::kRead},
        {0.0f, 0, 0u, stagecam::eReadResult::kRead},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = CameraFileImage(c.count, c.held);
        cStage stage(false, true);
        EXPECT_EQ(stage.loadCameraImage(image.data(), image.size()), c.result) << c.count;
        // The count is also used below as an index one past the last camera, so the rows that do
        // hold cameras reach the fallback too.
        EXPECT_EQ(stage.getIntroCamCount(), c.expected) << c.count;
        // With no intro camera the intro getters fall back to the centre cell's camera.
        ExpectVector(stage.getIntroCamPos(c.expected),
                     stage.getSinglePlayerCameraPosition(t2Vector(2, 2)).x,
                     stage.getSinglePlayerCameraPosition(t2Vector(2, 2)).y,
                     stage.getSinglePlayerCameraPosition(t2Vector(2, 2)).z, 1);
    }
}

TEST_F(StageTest, ShortCameraFileGivesCamerasComputedFromTheGrid) {
    const std::vector<uint8_t> image = CameraFileImage(3.0f, 3);
    cStage stage(true, true);
    // The fallback cameras are computed from cell positions, so the grid has to be built before
    // the image is refused.
    BuildStage(stage, 0.0f);
    // The image itself is complete; only the size passed makes it short, so the reader must go by
    // that size.
    EXPECT_EQ(stage.loadCameraImage(image.data(), 100), stagecam::eReadResult::kTooShort);
    // The centre cell is at the origin, and the computed camera stands 600 back along y and 300
    // up.
    ExpectVector(stage.getSinglePlayerCameraPosition(t2Vector(2, 2)), 0, -600, 300, 1);
    ExpectVector(stage.getSinglePlayerCameraTarget(t2Vector(2, 2)), 0, 0, 0, 1);
    // Cell (0, 4) lies at (-250, 250), so the camera's y is 250 - 600 = -350.
    ExpectVector(stage.getSinglePlayerCameraPosition(t2Vector(0, 4)), -250, -350, 300, 1);
    // A pair is framed around its midpoint, pulled back by the cells' distance.
    ExpectVector(stage.getMultiPlayerCameraPosition(t2Vector(1, 2), t2Vector(3, 2)), 0, -850, 300,
                 1);
    // The cells lie at x = -125 and 125, so the midpoint is 0. They are 250 apart, which is what
    // moved the camera above from -600 to -850.
    ExpectVector(stage.getMultiPlayerCameraTarget(t2Vector(1, 2), t2Vector(3, 2)), 0, 0, 0, 1);
    // One intro camera, over the centre cell.
    ASSERT_EQ(stage.getIntroCamCount(), 1u);
    ExpectVector(stage.getCamInitPos(), 0, -600, 300, 1);
    ExpectVector(stage.getCamInitTgt(), 0, 0, 0, 1);
    // No duration can be read from a short file, so the fallback sets 1.
    EXPECT_FLOAT_EQ(stage.getIntroCamTransitionDuration(), 1.0f);
}

TEST_F(StageTest, RecipeWritesTheFileTheStageReads) {
    // The text has a comment on a line of its own and one after values, so both forms must be
    // skipped by the parser.
    const std::string text =
        "# demo\n"
        "cell_size 125\nback 600\nup 300\nintro_duration 4\n"
        "intro_camera -900 -700 550 0 0 0\n"
        "intro_camera 0 -1100 480 0 0 0   # middle\n"
        "intro_camera 900 -700 550 0 0 0\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(stagecam::WriteCamFromSource(std::vector<uint8_t>(text.begin(), text.end()), "demo",
                                             bytes, &error))
        << error;
    // 25 single and 625 pair entries of 24 bytes make 15,600; the duration and the count add 8,
    // and three intro cameras add 72.
    EXPECT_EQ(bytes.size(), 15'680u);

    cStage fromFile(true, true);
    // The result must be kRead: a refused image would bring in fallback cameras, and the
    // comparison below would say nothing about the file.
    ASSERT_EQ(fromFile.loadCameraImage(bytes.data(), bytes.size()), stagecam::eReadResult::kRead);
    EXPECT_EQ(fromFile.getIntroCamCount(), 3u);
    EXPECT_FLOAT_EQ(fromFile.getIntroCamTransitionDuration(), 4.0f);
    ExpectVector(fromFile.getIntroCamPos(1), 0, -1100, 480, 1);
    // The tool's cameras are those the stage computes for a missing file.
    cStage computed(true, true);
    BuildStage(computed);
    // A null image of size 0 takes the same fallback as a short one.
    computed.loadCameraImage(nullptr, 0);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
            const t2Vector a(static_cast<float>(x), static_cast<float>(y));
            // The second cell is the first turned a quarter around the centre, so the distance
            // varies over the loop: (0, 0) pairs with (4, 0), while (2, 2) pairs with itself at
            // distance zero.
            const t2Vector b(static_cast<float>(4 - y), static_cast<float>(x));
            const t4Vector single = fromFile.getSinglePlayerCameraPosition(a);
            const t4Vector expected = computed.getSinglePlayerCameraPosition(a);
            EXPECT_FLOAT_EQ(single.x, expected.x);
            EXPECT_FLOAT_EQ(single.y, expected.y);
            EXPECT_FLOAT_EQ(single.z, expected.z);
            // For a pair, y depends on both the midpoint and the pull back, so comparing it covers
            // both.
            EXPECT_FLOAT_EQ(fromFile.getMultiPlayerCameraPosition(a, b).y,
                            computed.getMultiPlayerCameraPosition(a, b).y);
        }
    }
}

TEST_F(StageTest, RecipeErrorsNameTheLine) {
    // The rows are a missing value, an unknown word, five numbers where intro_camera takes six,
    // and letters O in place of zeros. The second row puts a good line first, so the reported
    // number must count lines and not errors.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"cell_size\n", "line 1"},
        {"up 300\nzoom 2\n", "line 2: cannot read \"zoom 2\""},
        {"intro_camera 1 2 3 4 5\n", "line 1"},
        {"back 6OO\n", "line 1"},
    };
    for (const auto& c : cases) {
        stagecam::tRecipe recipe;
        std::string error;
        EXPECT_FALSE(stagecam::ParseRecipe(c.text, recipe, &error)) << c.text;
        // The expected text needs only to occur within the message, so the rest of the wording may
        // change.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace

// The demo stage's intro flight: a non-looping curve runs from its second
// camera to its last but one, so it needs four cameras; it ends on the
// centre cell's own framing, so the cut to the start framing lands where the
// flight stopped.
TEST_F(StageTest, DemoStageFlightEndsOnTheStartFraming) {
    std::ifstream source(std::string(ENCORE_CONTENT_DIR) + "/data/worlds/vaduzaderozuri.cam.txt",
                         std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> text((std::istreambuf_iterator<char>(source)),
                                    std::istreambuf_iterator<char>());
    // A file that did not open also yields empty text, so the test stops here rather than at a
    // later check.
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(stagecam::WriteCamFromSource(text, "vaduzaderozuri", bytes, &error)) << error;
    cStage stage(false, true);
    BuildStage(stage);
    ASSERT_EQ(stage.loadCameraImage(bytes.data(), bytes.size()), stagecam::eReadResult::kRead);
    const uint32_t count = stage.getIntroCamCount();
    // This must be fatal and come before the indexing below: count is unsigned, and count - 2
    // would wrap to a huge index for a count of 1.
    ASSERT_GE(count, 4u);
    const t2Vector centre(2, 2);
    // The last but one camera; with four cameras that is index 2.
    const t4Vector end = stage.getIntroCamPos(count - 2);
    const t4Vector endTarget = stage.getIntroCamTgt(count - 2);
    const t4Vector start = stage.getSinglePlayerCameraPosition(centre);
    const t4Vector startTarget = stage.getSinglePlayerCameraTarget(centre);
    // Both vectors are rebuilt with w set to 1, so only x, y and z are compared.
    ExpectVector(t4Vector(end.x, end.y, end.z, 1), start.x, start.y, start.z, 1);
    ExpectVector(t4Vector(endTarget.x, endTarget.y, endTarget.z, 1), startTarget.x, startTarget.y,
                 startTarget.z, 1);
}
