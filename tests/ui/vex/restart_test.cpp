#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "running_runtime.h"
#include "support/vex/vex_input_words.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexMemory.h"

namespace {

using vextest::Action;
using vextest::gLog;
using vextest::MovieWith;
using vextest::RunningRuntime;

std::string Logged(const std::string& text) {
    return "Push \"" + text + "\", 1, \"log\"\nCallFunction\nPop\n";
}

// Frame 0 leaves something in each piece of the runtime a restart starts
// again or keeps: a global, a key listener, an interval timer and an unload
// handler; then it logs "placed".
vexmovie::Movie MovieThatLeavesState() {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters[0].frames[0].controls = {
        Action("Push \"_global\"\nGetVariable\nPush \"kept\", 1\nSetMember\n"
               "Push \"k\", 0, \"Object\"\nNewObject\nSetVariable\n"
               "Push \"k\"\nGetVariable\nPush 1, \"Key\"\nGetVariable\nPush \"addListener\"\n"
               "CallMethod\nPop\n"
               "Push 1000, \"log\"\nGetVariable\nPush 2, \"setInterval\"\nCallFunction\nPop\n"
               "Push \"onUnload\"\nDefineFunction \"\" () unloadEnd\n" +
               Logged("unload") + "unloadEnd:\nSetVariable\n" + Logged("placed") + "End")};
    return movie;
}

int LiveGCValues() {
    int count = 0;
    for (VexValue* v = VexValueGC_PoolManager::GetFirstVexValue(); v != nullptr;
         v = VexValueGC_PoolManager::GetNextVexValue(v)) {
        ++count;
    }
    return count;
}

TEST_F(RunningRuntime, ARestartUnloadsTheMoviesAndKeepsTheFilesTheHostHolds) {
    Load(MovieThatLeavesState(), "_level0", "kept");
    Load(MovieWith(1), "_level1", "dropped");
    VexUpdate(0);
    ASSERT_TRUE(VexLowestLevelHasMovie());
    VexSharedPtr<VexFile> held = VexRuntimeLoader()->findFile("kept");
    ASSERT_TRUE(held);
    VexUpdate(33);
    VexUpdate(33);
    VexAddToInputQueue(97, kVexInputPress, 4);
    ASSERT_EQ(gpPool->ActiveTimerCount(), 1);
    ASSERT_EQ(gpPool->mKeyListeners.Count(), 1);
    ASSERT_GT(gnCurTick, 0);
    const int reads = host->Count("LoadAnimationFile");
    gLog.clear();

    VexRestart();
    EXPECT_TRUE(gLog.empty()) << "levels go without their unload handlers, as at shutdown";
    EXPECT_FALSE(VexLowestLevelHasMovie());
    EXPECT_EQ(gnCurTick, 0);
    EXPECT_EQ(gpPool->ActiveTimerCount(), 0);
    EXPECT_EQ(gpPool->mKeyListeners.Count(), 0);
    EXPECT_EQ(gpPool->InputCount(), 0u);
    EXPECT_FALSE(VexRuntimeLoader()->findFile("dropped")) << "nothing held the second movie";
    EXPECT_EQ(VexRuntimeLoader()->FileCount(), 1);
    EXPECT_EQ(held->state, kVexFileLinked);
    const JXStringC kept("kept");
    VexValue* global = gpGlobalGlobalObject->GetHash().Lookup(&kept);
    ASSERT_NE(global, nullptr) << "the value layer stays";
    EXPECT_EQ(global->toInteger(), 1);

    // The held file is placed again by the next update without a read, and
    // its frame runs as on the first placement.
    VexLoadAnimation("kept", "_level0");
    VexUpdate(0);
    EXPECT_TRUE(VexLowestLevelHasMovie());
    EXPECT_EQ(host->Count("LoadAnimationFile"), reads);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log placed"}));
    EXPECT_EQ(gpPool->ActiveTimerCount(), 1);
    EXPECT_EQ(gpPool->mKeyListeners.Count(), 1);
    held.Reset();
}

TEST_F(RunningRuntime, ARestartCollectsTheCyclesTheMoviesLeft) {
    // Two objects that hold each other: counting alone never frees them.
    vexmovie::Movie movie = MovieWith(1);
    movie.characters[0].frames[0].controls = {
        Action("Push \"a\", 0, \"Object\"\nNewObject\nSetVariable\n"
               "Push \"b\", 0, \"Object\"\nNewObject\nSetVariable\n"
               "Push \"a\"\nGetVariable\nPush \"b\"\nPush \"b\"\nGetVariable\nSetMember\n"
               "Push \"b\"\nGetVariable\nPush \"a\"\nPush \"a\"\nGetVariable\nSetMember\nEnd")};
    Load(movie, "_level0", "cycle");
    VexUpdate(0);
    VexSharedPtr<VexFile> held = VexRuntimeLoader()->findFile("cycle");
    ASSERT_TRUE(held);
    VexRestart();
    const int live = LiveGCValues();
    for (int i = 0; i < 3; ++i) {
        VexLoadAnimation("cycle", "_level0");
        VexUpdate(0);
        ASSERT_TRUE(VexLowestLevelHasMovie());
        VexRestart();
        EXPECT_EQ(LiveGCValues(), live) << "after restart " << i + 2;
    }
    held.Reset();
}

TEST(VexRestart, DoesNothingWithoutARunningRuntime) {
    ASSERT_FALSE(VexIsInitialized());
    VexRestart();
    EXPECT_FALSE(VexIsInitialized());
    EXPECT_EQ(gpPool, nullptr);
}

using Words = std::vector<uint8_t>;

// Big-endian words, as the fuzz target reads them.
Words Bytes(std::initializer_list<uint32_t> words) {
    Words bytes;
    for (uint32_t word : words) {
        bytes.push_back(uint8_t(word >> 24));
        bytes.push_back(uint8_t(word >> 16));
        bytes.push_back(uint8_t(word >> 8));
        bytes.push_back(uint8_t(word));
    }
    return bytes;
}

std::vector<std::string> RunFresh(const Words& input) {
    support::VexInputWordsRunner runner(support::InputWordsRecording::kOn);
    EXPECT_TRUE(runner.Run(input.data(), input.size()));
    return runner.Record();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

struct NamedInput {
    const char* name;
    Words bytes;
};

constexpr int kPointer0 = 2;  // the first pointer's controller
constexpr int kRemote0 = 4;   // the first remote's button controller

uint32_t At(int x, int y) {
    return VexPackPointerInput(x, y, kPointer0);
}
uint32_t Button(int type, int state, int controller) {
    return VexPackButtonInput(type, state, controller);
}

// Inputs that leave state behind for the next run to trip over: a press
// held over the button while the pointer drags the clip, a press and
// release on the button (its onPress moves the clip), keys that reach the
// key listener, the clip's key event and the button's key condition,
// words still queued after the last full update, and the two inputs of the
// committed corpus.
std::vector<NamedInput> Inputs() {
    return {
        {"nothing", {}},
        {"press held while dragging",
         Bytes({At(30, 30), Button(0, kVexInputPress, kPointer0), At(35, 35), At(40, 40),
                At(45, 45), At(50, 52), At(60, 70), At(80, 90)})},
        {"press and release", Bytes({At(30, 30), Button(0, kVexInputPress, kPointer0),
                                     Button(0, kVexInputRelease, kPointer0), At(31, 31)})},
        {"keys",
         Bytes({Button(65, kVexInputPress, kRemote0), Button(65, kVexInputRelease, kRemote0),
                Button(14, kVexInputPress, kRemote0), Button(14, kVexInputRelease, kRemote0),
                Button(66, kVexInputPress, 5), Button(66, kVexInputRelease, 5)})},
        {"queued at the end", Bytes({At(30, 30), Button(0, kVexInputPress, kPointer0),
                                     Button(65, kVexInputPress, kRemote0)})},
        {"corpus pointer_press_release",
         Bytes({0x03c07808u, 0x00000009u, 0x19032008u, 0x00000409u, 0x03c07808u, 0x00000009u,
                0x00000409u, 0xff6fa00cu})},
        {"corpus keys_and_sticks", Bytes({0x00820011u, 0x00820411u, 0x00c20015u, 0x001c0011u,
                                          0x03ea0011u, 0x03ec0019u, 0x00000c09u, 0x00001009u})},
    };
}

TEST(VexInputWordsRunner, EveryInputAfterAnotherPlaysAsOnAFreshRuntime) {
    const std::vector<NamedInput> inputs = Inputs();
    std::vector<std::vector<std::string>> fresh;
    for (const NamedInput& input : inputs) {
        fresh.push_back(RunFresh(input.bytes));
        ASSERT_FALSE(fresh.back().empty()) << input.name;
    }
    // Each input after each other one (and after itself), on one runtime.
    support::VexInputWordsRunner runner(support::InputWordsRecording::kOn);
    for (size_t before = 0; before < inputs.size(); ++before) {
        for (size_t after = 0; after < inputs.size(); ++after) {
            ASSERT_TRUE(runner.Run(inputs[before].bytes.data(), inputs[before].bytes.size()));
            ASSERT_TRUE(runner.Run(inputs[after].bytes.data(), inputs[after].bytes.size()));
            EXPECT_EQ(Joined(runner.Record()), Joined(fresh[after]))
                << inputs[after].name << " after " << inputs[before].name;
        }
    }
    // The movie was read and resolved once; every later run placed the kept file.
    EXPECT_EQ(runner.LoadCount(), 1);
    EXPECT_EQ(runner.RunCount(), int(2 * inputs.size() * inputs.size()));
}

TEST(VexInputWordsRunner, RunAfterRunHoldsNoMoreValues) {
    // Thousands of runs a minute: what a run made must not outlive the
    // next restart, or the pools grow without end.
    const std::vector<NamedInput> inputs = Inputs();
    support::VexInputWordsRunner runner(support::InputWordsRecording::kOff);
    std::vector<int> live;
    for (int pass = 0; pass < 3; ++pass) {
        for (const NamedInput& input : inputs) {
            ASSERT_TRUE(runner.Run(input.bytes.data(), input.bytes.size()));
        }
        live.push_back(LiveGCValues());
    }
    EXPECT_GT(live[0], 0);
    EXPECT_EQ(live[1], live[0]);
    EXPECT_EQ(live[2], live[0]);
}

TEST(VexInputWordsRunner, TheInputsReachTheMovie) {
    // The comparison above means something only when the runs leave state
    // behind: a press still held, a clip moved by a script, a trace.
    const struct {
        size_t input;
        const char* line;
    } cases[] = {
        {1, "end tick 99 | 1 b kind 14 at 20,20 frame -2 | 2 clip kind 13 at 80,90"},
        {1, "pointer 0 80,90 dragged clip pressed clip over - hovered b active b"},
        {2, "2 clip kind 13 at 5,0"},
        {3, "print VexTrace: 1"},
        {4, "pointer 0 30,30 dragged clip pressed clip over clip hovered b active b"},
        {5, "pointer 1 -5,1000"},
    };
    const std::vector<NamedInput> inputs = Inputs();
    for (const auto& c : cases) {
        const std::string record = Joined(RunFresh(inputs[c.input].bytes));
        EXPECT_NE(record.find(c.line), std::string::npos) << inputs[c.input].name << ": " << c.line;
    }
}

}  // namespace
