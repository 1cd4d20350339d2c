#pragma once

// A test with a fresh folder of its own under the host's temporary folder,
// named after the process and the test (so parallel tests never share one),
// and removed after the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace support {

class TempFolderTest : public ::testing::Test {
protected:
    explicit TempFolderTest(std::string prefix) : mPrefix(std::move(prefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = std::filesystem::temp_directory_path() /
                  (mPrefix + "-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::filesystem::path mFolder;

private:
    std::string mPrefix;
};

}  // namespace support
