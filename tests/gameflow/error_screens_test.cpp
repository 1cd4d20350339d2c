// The disc-error boxes as players see them: `encore` on the demo disc with a
// disc event script, screenshots taken while each status lasts, in two
// languages and both screen formats. The pictures stay in the build folder
// (error_screens/) for review.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "error_box.h"

namespace {

namespace fs = std::filesystem;

using gameflow_test::ErrorBoxTextPixels;
using gameflow_test::ReadRgbPng;

// Each status lasts a second; the shot is taken 0.6 s into it.
struct Status {
    const char* name;
    int startMs;
    uint32_t shotFrame;
};
constexpr Status kStatuses[] = {
    {"no-disc", 3000, 216},
    {"wrong-disc", 5000, 336},
    {"retry", 7000, 456},
    {"fatal", 9000, 576},
};

TEST(ErrorScreens, EachStatusShowsItsBoxInBothLanguagesAndFormats) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path shots = SHOTS_DIR;
    fs::create_directories(shots);
    const fs::path script = shots / "statuses.txt";
    {
        std::ofstream out(script);
        for (const Status& status : kStatuses) {
            out << "at " << status.startMs << " status " << status.name;
            // The fatal state stays: nothing recovers from it.
            out << (std::string(status.name) == "fatal" ? "\n" : " for 1000\n");
        }
    }
    struct Variant {
        const char* label;
        const char* language;
        const char* aspect;
    };
    const Variant variants[] = {
        {"en-4x3", "1", "4:3"},
        {"en-16x9", "1", "16:9"},
        {"fr-4x3", "3", "4:3"},
        {"fr-16x9", "3", "16:9"},
    };
    for (const Variant& variant : variants) {
        const fs::path folder = shots / variant.label;
        fs::remove_all(folder);
        std::string list = "120";
        for (const Status& status : kStatuses) {
            list += "," + std::to_string(status.shotFrame);
        }
        const std::string command = std::string(ENCORE_BINARY) + " --disc " + disc.Path() +
                                    " --nand " + (folder / "nand").string() + " --disc-events " +
                                    script.string() + " --lang " + variant.language + " --aspect " +
                                    variant.aspect + " --frames 600 --shot " + list +
                                    " --shot-dir " + folder.string() + " 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << variant.label;
        EXPECT_EQ(0, WEXITSTATUS(status)) << variant.label;

        const gameflow_test::RgbPicture normal = ReadRgbPng(folder / "shot-000120.png");
        ASSERT_FALSE(normal.rgb.empty()) << variant.label;
        std::vector<std::vector<uint8_t>> boxes;
        for (const Status& status : kStatuses) {
            char name[32];
            std::snprintf(name, sizeof name, "shot-%06u.png", status.shotFrame);
            const gameflow_test::RgbPicture box = ReadRgbPng(folder / name);
            ASSERT_FALSE(box.rgb.empty()) << variant.label << " " << status.name;
            EXPECT_TRUE(normal.rgb != box.rgb) << variant.label << " " << status.name;
            EXPECT_GT(ErrorBoxTextPixels(box), 200) << variant.label << " " << status.name;
            boxes.push_back(box.rgb);
        }
        // No disc and wrong disc share their text (but for a trailing space in
        // French); the read error and the fatal error have texts of their own.
        EXPECT_TRUE(boxes[1] != boxes[2]) << variant.label;
        EXPECT_TRUE(boxes[2] != boxes[3]) << variant.label;
    }
}

}  // namespace
