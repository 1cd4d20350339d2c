// The host's settings file beside the flash storage: where it lives, what
// it holds, and that a bad file is refused with its line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program/host_settings_file.h"

namespace {

namespace fs = std::filesystem;

TEST(HostSettingsFile, ItLivesBesideTheFlashStorageFolder) {
    struct Case {
        const char* nand;
        const char* path;
    };
    const Case cases[] = {
        {"out/nand", "out/nand-host.txt"},
        {"out/nand/", "out/nand-host.txt"},
        {"./out//nand", "out/nand-host.txt"},
        {"/tmp/run/flash", "/tmp/run/flash-host.txt"},
        {"nand", "nand-host.txt"},
        {".", "./encore-host.txt"},
        {"/", "/encore-host.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path, program::HostSettingsPath(c.nand)) << c.nand;
    }
}

TEST(HostSettingsFile, TheLatencyLineIsReadAndAnythingElseIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<uint32_t> latency;
        const char* reason;
    };
    const Case cases[] = {
        {"", true, std::nullopt, ""},
        {"# nothing measured yet\n\n", true, std::nullopt, ""},
        {"mic-latency-ms 183\n", true, 183, ""},
        {"  mic-latency-ms\t0  # measured on the laptop\n", true, 0, ""},
        {"mic-latency-ms 400", true, 400, ""},
        {"mic-latency-ms 20\nmic-latency-ms 30\n", true, 30, ""},
        {"mic-latency-ms 401\n", false, std::nullopt, "line 1: mic-latency-ms takes 0 to 400"},
        {"mic-latency-ms -5\n", false, std::nullopt, "line 1"},
        {"mic-latency-ms 18O\n", false, std::nullopt, "line 1"},
        {"\nmic-latency-ms\n", false, std::nullopt, "line 2: expected NAME VALUE"},
        {"mic-latency-ms 1 2\n", false, std::nullopt, "line 1: expected NAME VALUE"},
        {"speaker-volume 3\n", false, std::nullopt, "line 1: unknown setting speaker-volume"},
    };
    for (const Case& c : cases) {
        program::HostSettingsFile settings;
        settings.micLatencyMs = 999;  // a failed parse leaves what was there
        std::string error;
        EXPECT_EQ(c.ok, program::ParseHostSettings(c.text, &settings, &error)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.latency, settings.micLatencyMs) << c.text;
        } else {
            EXPECT_EQ(999u, settings.micLatencyMs) << c.text;
            EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << ": " << error;
        }
    }
}

TEST(HostSettingsFile, WrittenSettingsReadBackAndAFailedWriteKeepsTheOldFile) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-host-settings-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string path = (root / "nand-host.txt").string();

    program::HostSettingsFile settings;
    std::string error;
    // No file yet: no settings, no error.
    ASSERT_TRUE(program::ReadHostSettings(path, &settings, &error)) << error;
    EXPECT_FALSE(settings.micLatencyMs.has_value());

    settings.micLatencyMs = 176;
    ASSERT_TRUE(program::WriteHostSettings(path, settings, &error)) << error;
    program::HostSettingsFile read;
    ASSERT_TRUE(program::ReadHostSettings(path, &read, &error)) << error;
    EXPECT_EQ(176u, read.micLatencyMs);

    // A folder where the file belongs, and a file far too large, are refused.
    EXPECT_FALSE(program::ReadHostSettings(root.string(), &read, &error));
    const fs::path huge = root / "huge.txt";
    std::ofstream(huge) << std::string(100'000, '#');
    EXPECT_FALSE(program::ReadHostSettings(huge.string(), &read, &error));
    EXPECT_NE(std::string::npos, error.find("too large")) << error;

    // The replacement cannot be written (a folder is in the way): the old
    // file stays as it was.
    fs::create_directories(path + ".new/in-the-way");
    settings.micLatencyMs = 20;
    EXPECT_FALSE(program::WriteHostSettings(path, settings, &error));
    ASSERT_TRUE(program::ReadHostSettings(path, &read, &error)) << error;
    EXPECT_EQ(176u, read.micLatencyMs);
    fs::remove_all(root);
}

}  // namespace
