// The console shell's file link over the engine's file layer: spin-up reads
// into the shell's buffer with their release, and eject probes on the disc
// spin-up file that start-up keeps open.

#include "core/startup/shell_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "core/shell/ngc_exception.h"
#include "core/shell/shell_links.h"
#include "core/startup/async_device.h"
#include "core/startup/system_init.h"
#include "host/disc.h"
#include "platform/dvd/temp_tree.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

constexpr const char* kProbeFile = "\\data\\worlds\\stream-info3a-start.txt";
constexpr size_t kProbeFileSize = 70'000;
constexpr const char* kSpinUpFile = "\\data\\char\\stream-info1a-start.txt";
constexpr size_t kShortFileSize = 100;

// Completion counts; the completions run on the file system's device thread
// while the main thread sleeps.
int gLoaded = 0;
int gClosed = 0;
int gProbed = 0;
void OnLoaded() {
    ++gLoaded;
}
void OnClosed() {
    ++gClosed;
}
void OnProbed() {
    ++gProbed;
}

// Sleeps on the main thread until `counter` reaches `wanted` or a second
// has passed; true when it did.
bool WaitFor(const int& counter, int wanted) {
    for (int i = 0; i < 1000 && counter < wanted; ++i) {
        OSSleepMilliseconds(1);
    }
    return counter >= wanted;
}

class ShellBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.Write("data/worlds/stream-info3a-start.txt",
                    testing_support::PatternBytes(kProbeFileSize, 3));
        tree_.Write("data/char/stream-info1a-start.txt", testing_support::PatternBytes(4096, 9));
        tree_.Write("data/short.txt", testing_support::PatternBytes(kShortFileSize, 5));
        host::disc::SetRoot(tree_.Root().string());
        gLoaded = 0;
        gClosed = 0;
        gProbed = 0;
        gNGCException.ResetState();
    }
    void TearDown() override { host::disc::ResetHostSettings(); }

    // Runs `body` after start-up on a fresh machine; the file system is
    // closed after it, as the game's entry does.
    static void RunStartedUp(const std::function<void()>& body) {
        support::RunOnMachine([&] {
            systemInit();
            body();
            cVKFileSystem::CloseFileSystem();
        });
    }

    testing_support::TempTree tree_;
};

TEST_F(ShellBindingsTest, ProbesReadTheKeptSpinUpFileAtTheirOffsets) {
    const std::string expected = testing_support::PatternBytes(kProbeFileSize, 3);
    RunStartedUp([&] {
        shell::IFileLink& files = *shell::GetLinks().files;
        alignas(32) static unsigned char buffer[512];

        // Nothing is open before the application opens the spin-up file.
        g_asyncDevice.mpHandle = nullptr;
        EXPECT_FALSE(files.ProbeRead(0, buffer, sizeof(buffer), &OnProbed));

        OpenDiscSpinUpFile(kProbeFile);
        ASSERT_NE(g_asyncDevice.mpHandle, nullptr);
        int probes = 0;
        for (const int64_t offset : {int64_t{0}, int64_t{30'000}, int64_t{69'600}}) {
            std::memset(buffer, 0xEE, sizeof(buffer));
            ASSERT_TRUE(files.ProbeRead(offset, buffer, sizeof(buffer), &OnProbed)) << offset;
            ASSERT_TRUE(WaitFor(gProbed, ++probes)) << offset;
            const size_t inside = std::min<size_t>(sizeof(buffer), kProbeFileSize - offset);
            EXPECT_EQ(std::memcmp(buffer, expected.data() + offset, inside), 0) << offset;
        }
        EXPECT_FALSE(files.ProbeRead(-1, buffer, sizeof(buffer), &OnProbed));

        // The shell's own probe: one read at a time, re-armed by its
        // completion, the offset stepping on.
        gNGCException.triggerDvdEjectScreen();
        EXPECT_FALSE(gNGCException.IsEjectProbeArmed());
        EXPECT_EQ(gNGCException.GetEjectProbeOffset(), cNGCException::kProbeStep);
        for (int i = 0; i < 1000 && !gNGCException.IsEjectProbeArmed(); ++i) {
            OSSleepMilliseconds(1);
        }
        EXPECT_TRUE(gNGCException.IsEjectProbeArmed());
    });
}

TEST_F(ShellBindingsTest, AMissingSpinUpFileLeavesNoHandleToProbe) {
    RunStartedUp([] {
        alignas(32) static unsigned char buffer[512];
        OpenDiscSpinUpFile("\\data\\worlds\\missing.txt");
        EXPECT_EQ(g_asyncDevice.mpHandle, nullptr);
        EXPECT_FALSE(shell::GetLinks().files->ProbeRead(0, buffer, sizeof(buffer), &OnProbed));
        // The shell keeps its probe armed when no read could start.
        gNGCException.triggerDvdEjectScreen();
        EXPECT_TRUE(gNGCException.IsEjectProbeArmed());
    });
}

struct SpinUpCase {
    const char* name;
    const char* path;
    bool found;
    size_t fileSize;
    uint8_t seed;
};

void PrintTo(const SpinUpCase& c, std::ostream* out) {
    *out << c.name;
}

class SpinUpLoadTest : public ShellBindingsTest,
                       public ::testing::WithParamInterface<SpinUpCase> {};

TEST_P(SpinUpLoadTest, ReadsAtMostTheBufferThenClosesTheFile) {
    const SpinUpCase& c = GetParam();
    const std::string expected = testing_support::PatternBytes(c.fileSize, c.seed);
    RunStartedUp([&] {
        shell::IFileLink& files = *shell::GetLinks().files;
        alignas(32) static unsigned char buffer[cNGCException::kDummyBufferSize];
        std::memset(buffer, 0xEE, sizeof(buffer));
        const bool started = files.SpinUpLoad(c.path, buffer, sizeof(buffer), &OnLoaded);
        EXPECT_EQ(started, c.found);
        if (!c.found) {
            OSSleepMilliseconds(50);
            EXPECT_EQ(gLoaded, 0) << "no completion without a read";
            return;
        }
        ASSERT_TRUE(WaitFor(gLoaded, 1));
        const size_t read = std::min(sizeof(buffer), c.fileSize);
        EXPECT_EQ(std::memcmp(buffer, expected.data(), read), 0);
        for (size_t i = read; i < sizeof(buffer); ++i) {
            ASSERT_EQ(buffer[i], 0xEE) << "nothing written past the file, byte " << i;
        }
        EXPECT_EQ(gClosed, 0);
        files.SpinUpRelease(&OnClosed);
        EXPECT_TRUE(WaitFor(gClosed, 1));
        EXPECT_EQ(g_spinupAsyncDevice.mpHandle, nullptr);
        // The record serves the next spin-up read.
        EXPECT_TRUE(files.SpinUpLoad(c.path, buffer, sizeof(buffer), &OnLoaded));
        EXPECT_TRUE(WaitFor(gLoaded, 2));
        files.SpinUpRelease(&OnClosed);
        EXPECT_TRUE(WaitFor(gClosed, 2));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpinUpLoadTest,
    ::testing::Values(SpinUpCase{"LongerThanTheBuffer", kSpinUpFile, true, 4096, 9},
                      SpinUpCase{"ShorterThanTheBuffer", "\\data\\short.txt", true, kShortFileSize,
                                 5},
                      SpinUpCase{"Missing", "\\data\\audio\\missing.txt", false, 0, 0}),
    [](const ::testing::TestParamInfo<SpinUpCase>& info) { return std::string(info.param.name); });

}  // namespace
