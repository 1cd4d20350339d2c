// The host program end to end: a headless run on an empty disc.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads an 8-bit RGB PNG; empty on failure.
std::vector<uint8_t> ReadPng(const fs::path& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

TEST(EncoreProgram, HeadlessRunOnAnEmptyDiscWritesBlackScreenshotsAndExitsCleanly) {
    const fs::path work = fs::temp_directory_path() / ("encore-run-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "disc");
    const std::string command = std::string(ENCORE_BINARY) + " --disc " + (work / "disc").string() +
                                " --nand " + (work / "nand").string() +
                                " --frames 120 --shot 60,120 --shot-dir " +
                                (work / "shots").string() + " --wav " + (work / "run.wav").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (const char* name : {"shot-000060.png", "shot-000120.png"}) {
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> pixels = ReadPng(work / "shots" / name, &width, &height);
        ASSERT_FALSE(pixels.empty()) << name;
        EXPECT_EQ(640, width);
        EXPECT_EQ(480, height);
        bool allBlack = true;
        for (uint8_t value : pixels) {
            allBlack = allBlack && value == 0;
        }
        EXPECT_TRUE(allBlack) << name;
    }
    // Two seconds of silent 32 kHz stereo 16-bit audio: 44-byte header, then
    // 4 bytes a sample frame.
    std::error_code error;
    const auto wavBytes = fs::file_size(work / "run.wav", error);
    ASSERT_FALSE(error);
    const auto samples = (wavBytes - 44) / 4;
    EXPECT_GE(samples, 64000u);
    EXPECT_LE(samples, 64001u);
    fs::remove_all(work);
}

TEST(EncoreProgram, BadOptionExitsWithUsage) {
    const int status = std::system((std::string(ENCORE_BINARY) + " --bogus 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status));
}

}  // namespace
