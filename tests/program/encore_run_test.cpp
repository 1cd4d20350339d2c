// The host program end to end: a headless run on an empty disc.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
}

int RunEncore(const fs::path& work) {
    fs::create_directories(work / "disc");
    const std::string command = std::string(ENCORE_BINARY) + " --disc " + (work / "disc").string() +
                                " --nand " + (work / "nand").string() +
                                " --frames 120 --shot 1,60,120 --shot-dir " +
                                (work / "shots").string() + " --wav " + (work / "run.wav").string();
    return std::system(command.c_str());
}

bool AllBlack(const std::vector<uint8_t>& pixels) {
    for (uint8_t value : pixels) {
        if (value != 0) {
            return false;
        }
    }
    return true;
}

TEST(EncoreProgram, HeadlessRunOnAnEmptyDiscBootsAndExitsCleanlyWithTheSameOutputEachTime) {
    const fs::path root = fs::temp_directory_path() / ("encore-run-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const int first = RunEncore(root / "first");
    const int second = RunEncore(root / "second");
    for (int status : {first, second}) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }

    // The screen is black from the first field until start-up shows a frame.
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> firstField =
        ReadPng(root / "first" / "shots" / "shot-000001.png", &width, &height);
    ASSERT_FALSE(firstField.empty());
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    EXPECT_TRUE(AllBlack(firstField));
    const std::vector<uint8_t> booted =
        ReadPng(root / "first" / "shots" / "shot-000120.png", &width, &height);
    ASSERT_FALSE(booted.empty());
    EXPECT_FALSE(AllBlack(booted));

    // Two seconds of 32 kHz stereo 16-bit audio (and the moments of start-up
    // before the first retrace): 44-byte header, then 4 bytes a sample frame.
    std::error_code error;
    const auto wavBytes = fs::file_size(root / "first" / "run.wav", error);
    ASSERT_FALSE(error);
    const auto samples = (wavBytes - 44) / 4;
    EXPECT_GE(samples, 64000u);
    EXPECT_LE(samples, 64000u + 320u);

    // Same disc, same options: the same frames and audio, byte for byte.
    for (const char* name : {"shots/shot-000001.png", "shots/shot-000060.png",
                             "shots/shot-000120.png", "run.wav"}) {
        EXPECT_EQ(ReadFile(root / "first" / name), ReadFile(root / "second" / name)) << name;
    }

    // The boot check created the three save files on the empty flash storage;
    // a second run on the same storage finds them and leaves them alone.
    const fs::path nand = root / "first" / "nand";
    const std::pair<const char*, std::uintmax_t> saves[] = {
        {"banner.bin", 61'600}, {"prof.pro", 32'768}, {"chor.bco", 1'507'328}};
    std::vector<std::vector<uint8_t>> before;
    std::vector<fs::file_time_type> written;
    for (const auto& [name, size] : saves) {
        EXPECT_EQ(size, fs::file_size(nand / name, error)) << name;
        before.push_back(ReadFile(nand / name));
        written.push_back(fs::last_write_time(nand / name, error));
    }
    const int again = RunEncore(root / "first");
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(0, WEXITSTATUS(again));
    for (size_t index = 0; index < std::size(saves); ++index) {
        const fs::path file = nand / saves[index].first;
        EXPECT_EQ(before[index], ReadFile(file)) << saves[index].first;
        EXPECT_EQ(written[index], fs::last_write_time(file, error)) << saves[index].first;
    }
    fs::remove_all(root);
}

TEST(EncoreProgram, BadOptionExitsWithUsage) {
    const int status = std::system((std::string(ENCORE_BINARY) + " --bogus 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status));
}

}  // namespace
