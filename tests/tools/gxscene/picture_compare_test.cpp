// The golden-image comparison itself: a change of one channel by one step
// anywhere is found, and the report names the first pixel in row order, the
// number of pixels that differ and the largest difference; a drawn picture
// that differs from its golden is kept in a folder of the process's own,
// named in the report.

#include "picture_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using gxscene_test::ComparePictures;
using gxscene_test::Describe;
using gxscene_test::PictureDifference;

// At 8x6 the largest channel values are 7 * 20 = 140, 5 * 30 = 150 and 100 + 7 + 5 = 112, so
// nothing wraps at 255 and every pixel has a colour of its own. A comparison that mixed up rows or
// columns would therefore show.
host::video::Picture Gradient(int width, int height) {
    host::video::Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.rgb.insert(p.rgb.end(), {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
                                       static_cast<uint8_t>(100 + x + y)});
        }
    }
    return p;
}

// One edit to a picture: delta is added to a single channel, where 0 is red, 1 green and 2 blue.
struct Change {
    int x, y, channel, delta;
};

// The edits to make and the difference they must produce; firstX and firstY are -1 when nothing
// differs, as in a fresh PictureDifference.
struct CompareCase {
    const char* what;
    std::vector<Change> changes;
    int differing;
    int firstX, firstY;
    int maxDifference;
};

// The row order case lists its change at (1, 4) before the one at (5, 0), yet (5, 0) must be
// reported, since pixel 5 comes before pixel 4 * 8 + 1 = 33. The two channel case changes one
// pixel by 5 and by -9: that is one differing pixel with a maximum of 9.
TEST(PictureCompare, FindsEveryChangeAndReportsWhere) {
    const CompareCase cases[] = {
        {"identical", {}, 0, -1, -1, 0},
        {"one step of blue", {{3, 2, 2, 1}}, 1, 3, 2, 1},
        {"last pixel only", {{7, 5, 0, -3}}, 1, 7, 5, 3},
        {"first in row order", {{1, 4, 1, 7}, {5, 0, 0, 40}}, 2, 5, 0, 40},
        {"two channels of one pixel count once", {{2, 2, 0, 5}, {2, 2, 2, -9}}, 1, 2, 2, 9},
    };
    const host::video::Picture expected = Gradient(8, 6);
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        host::video::Picture actual = expected;
        for (const Change& change : c.changes) {
            // The 8 is the width given to Gradient above. For (3, 2) and channel 2 the index is (2
            // * 8 + 3) * 3 + 2 = 59.
            uint8_t& byte =
                actual.rgb[(static_cast<size_t>(change.y) * 8 + change.x) * 3 + change.channel];
            byte = static_cast<uint8_t>(byte + change.delta);
        }
        const PictureDifference d = ComparePictures(expected, actual);
        EXPECT_FALSE(d.sizeMismatch);
        EXPECT_EQ(c.differing == 0, d.Same());
        EXPECT_EQ(c.differing, d.differingPixels);
        EXPECT_EQ(c.firstX, d.firstX);
        EXPECT_EQ(c.firstY, d.firstY);
        EXPECT_EQ(c.maxDifference, d.maxDifference);
        // Describe says just "identical" when nothing differs, so the pixel report is looked for
        // in the other cases.
        if (c.differing > 0) {
            const std::string text = Describe(d, expected, actual);
            const std::string where = "first differing pixel (" + std::to_string(c.firstX) + ", " +
                                      std::to_string(c.firstY) + ")";
            EXPECT_NE(std::string::npos, text.find(where)) << text;
            EXPECT_NE(std::string::npos, text.find(std::to_string(c.differing) + " pixels differ"))
                << text;
            EXPECT_NE(std::string::npos,
                      text.find("max channel difference " + std::to_string(c.maxDifference)))
                << text;
        }
    }
}

// The 6x8 picture holds 144 bytes, as many as the 8x6 one, so it is told apart by its width and
// height and not by its buffer. The 0x0 picture covers an empty buffer.
TEST(PictureCompare, ADifferentSizeIsADifference) {
    const host::video::Picture expected = Gradient(8, 6);
    for (const host::video::Picture& actual : {Gradient(6, 8), Gradient(8, 5), Gradient(0, 0)}) {
        const PictureDifference d = ComparePictures(expected, actual);
        EXPECT_TRUE(d.sizeMismatch);
        EXPECT_FALSE(d.Same());
        EXPECT_NE(std::string::npos, Describe(d, expected, actual).find("8x6 expected"));
    }
}

// Comparing the picture read back with the one written shows that the PNG round trip loses
// nothing, which the golden comparison depends on. The process id in the folder name keeps
// parallel runs apart.
TEST(PictureCompare, ReadsBackWhatTheWriterWroteAndRefusesOtherFiles) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gxscene-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const host::video::Picture written = Gradient(8, 6);
    ASSERT_TRUE(host::video::WritePng(written, (folder / "p.png").string()));
    host::video::Picture read;
    std::string error;
    ASSERT_TRUE(gxscene_test::ReadPng((folder / "p.png").string(), read, error)) << error;
    EXPECT_TRUE(ComparePictures(written, read).Same());

    std::ofstream(folder / "text.png") << "not a picture";
    EXPECT_FALSE(gxscene_test::ReadPng((folder / "text.png").string(), read, error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the last check proves the missing file set a message itself, and not that
    // the text file's message was left over.
    error.clear();
    EXPECT_FALSE(gxscene_test::ReadPng((folder / "missing.png").string(), read, error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(folder);
}

// The golden lies in the same folder that CheckAgainstGolden keeps its pictures in, under another
// file name, so keeping "drawn" does not overwrite it.
TEST(PictureCompare, ADifferingPictureIsKeptInTheProcesssOwnFolderAndNamed) {
    const std::filesystem::path folder = gxscene_test::KeptPictureFolder("picture-compare-kept");
    EXPECT_EQ(folder, std::filesystem::path(ENCORE_KEPT_RUNS_DIR) /
                          ("picture-compare-kept-" + std::to_string(::getpid())));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::filesystem::path golden = folder / "golden.png";
    ASSERT_TRUE(host::video::WritePng(Gradient(8, 6), golden.string()));
    host::video::Picture changed = Gradient(8, 6);
    // Byte 5 is the blue of pixel (1, 0). Its value is 100 + 1 + 0 = 101, or 0x65, and flipping
    // 0x40 makes it 0x25 = 37, a difference of 64.
    changed.rgb[5] ^= 0x40;

    struct Case {
        const char* what;
        host::video::Picture drawn;
        std::filesystem::path golden;
        bool kept;
    };
    const Case cases[] = {
        {"the same picture", Gradient(8, 6), golden, false},
        {"a pixel changed", changed, golden, true},
        {"no golden", Gradient(8, 6), folder / "absent.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path keep = folder / "drawn.png";
        // Removed before each case, so a file found afterwards was written by this case and not by
        // the one before.
        std::filesystem::remove(keep);
        const std::string report = gxscene_test::CheckAgainstGolden(
            c.drawn, c.golden.string(), "picture-compare-kept", "drawn");
        EXPECT_EQ(report.empty(), !c.kept);
        EXPECT_EQ(std::filesystem::exists(keep), c.kept);
        if (c.kept) {
            EXPECT_NE(report.find("the drawn picture is in " + keep.string()), std::string::npos)
                << report;
            // Being named in the report is not enough: the kept file must hold exactly the pixels
            // that were drawn.
            host::video::Picture read;
            std::string error;
            ASSERT_TRUE(gxscene_test::ReadPng(keep.string(), read, error)) << error;
            EXPECT_TRUE(ComparePictures(c.drawn, read).Same());
        }
    }
    // KeptPictureFolder leaves its folder in place, so the test clears away its own.
    std::filesystem::remove_all(folder);
}

}  // namespace
