#pragma once

// Shared pieces of the flash storage tests that run on a machine.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/machine.h"
#include "host/nand.h"
#include "platform/dvd/temp_tree.h"
#include "rvl/nand.h"

namespace nand_test {

class NandMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::nand::ResetHostSettings();
        host::nand::SetRoot(storage_.Root().string());
    }
    void TearDown() override { host::nand::ResetHostSettings(); }

    int Run(std::function<int()> body) {
        return host::Run(host::MachineConfig{}, std::move(body));
    }

    testing_support::TempTree storage_;
};

// The full path of a file in the home directory, as the game builds it.
inline std::string HomePath(const char* name) {
    char home[NAND_MAX_PATH];
    EXPECT_EQ(NANDGetHomeDir(home), NAND_RESULT_OK);
    return std::string(home) + "/" + name;
}

// Writes a whole file through the storage calls.
inline int32_t WriteFile(const char* path, const std::string& bytes) {
    NANDFileInfo info{};
    int32_t result = NANDOpen(path, &info, NAND_ACCESS_RW);
    if (result != NAND_RESULT_OK) {
        return result;
    }
    result = NANDWrite(&info, bytes.data(), static_cast<uint32_t>(bytes.size()));
    NANDClose(&info);
    return result;
}

}  // namespace nand_test
