// The player pad's edges and repeats, the compiled map's code array, the
// loader's five steps, and queries that allocate nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "dance/input/Input.h"
#include "dance/input/InputMap.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "dance/input/input_map_loader.h"
#include "input_map_fixture.h"

// Every host allocation of this test program is counted, so a test can see
// that a query makes none. (This program links nothing of the engine core,
// whose own global forms would clash.)
namespace {
// Replaces the global new and delete with counting versions, then drives pads and compiled maps by
// hand and compares exact results. Tests feed raw floats to a pad with update, which turns them
// into pressed, released, held and repeat flags, and then ask a map, directly or through cInput,
// for a state's value. A map goes through init, loadMapFile, compileMap for its states and
// purgeMapFile, in that order. The counter is shared by the whole program, so a test compares two
// readings of it and expects no absolute number.
std::atomic<long> gAllocations{0};
}

// A zero size becomes 1 because malloc(0) may return null, while this form must return a block or
// throw. The count goes up before the attempt, so a failed request counts too.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size > 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size > 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
// The nothrow forms pass malloc's null on to the caller. Their blocks come from malloc too, as the
// free in ReleaseBlock requires.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size > 0 ? size : 1);
}
// Kept out of line: inlined into a caller, the compiler would see free()
// given a pointer from new and warn.
static __attribute__((noinline)) void ReleaseBlock(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block) noexcept {
    ReleaseBlock(block);
}
void operator delete[](void* block) noexcept {
    ReleaseBlock(block);
}
void operator delete(void* block, std::size_t) noexcept {
    ReleaseBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    ReleaseBlock(block);
}

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Flags {
    int pressed, released, held, repeat;
    bool operator==(const Flags&) const = default;
};

Flags FlagsOf(const cInputPad& pad, int button) {
    const cInputPad::tButton& record = pad.mButtons[button];
    return {record.pressed, record.released, record.held, record.repeat};
}

TEST(InputPad, SettleEdgesAndRepeat) {
    cInputPad pad;
    const float down = 1.0f;
    const float up = 0.0f;
    // Down when the record enters use: the first three updates only settle.
    for (int update = 1; update <= 3; ++update) {
        pad.update(1, &down);
        EXPECT_EQ(FlagsOf(pad, 0), (Flags{0, 0, 0, 0})) << update;
    }
    // The value has been 1 since update 1, but update 4 is the first that may report an edge.
    pad.update(1, &down);
    EXPECT_EQ(FlagsOf(pad, 0), (Flags{1, 0, 1, 1})) << "pressed on update 4, repeat with it";

    // Held: repeat 24 updates after the press, then every 12.
    std::vector<int> repeats;
    // The press update is not counted, so update 1 is the one after it. Repeats fall on 24, 24 +
    // 12 = 36, 48 and 60, and pressed stays 0 because it marks the edge alone.
    for (int update = 1; update <= 60; ++update) {
        pad.update(1, &down);
        EXPECT_EQ(pad.mButtons[0].pressed, 0);
        if (pad.mButtons[0].repeat != 0) {
            repeats.push_back(update);
        }
    }
    EXPECT_EQ(repeats, (std::vector<int>{24, 36, 48, 60}));

    // Let go: released at once; a press on k and release on k+1 shows the
    // release on k+4.
    pad.update(1, &up);
    EXPECT_EQ(FlagsOf(pad, 0), (Flags{0, 1, 0, 0}));
    // Three quiet updates let the freeze after this release run out, so that the press on k is
    // taken at once.
    for (int update = 0; update < 3; ++update) {
        pad.update(1, &up);
    }
    pad.update(1, &down);  // k
    EXPECT_EQ(FlagsOf(pad, 0), (Flags{1, 0, 1, 1}));
    // held stays 1 although the value is already 0: the record ignores its input on k+1, k+2 and
    // k+3 and takes the change on k+4.
    pad.update(1, &up);  // k+1: frozen
    EXPECT_EQ(FlagsOf(pad, 0), (Flags{0, 0, 1, 0}));
    pad.update(1, &up);
    pad.update(1, &up);
    EXPECT_EQ(FlagsOf(pad, 0).released, 0);
    pad.update(1, &up);  // k+4
    EXPECT_EQ(FlagsOf(pad, 0), (Flags{0, 1, 0, 0}));
}

TEST(InputPad, RecordsEnterUseClearedAndAtMost96AreKept) {
    cInputPad pad;
    std::vector<float> values(200, 1.0f);
    for (int i = 0; i < 5; ++i) {
        pad.update(20, values.data());
    }
    pad.update(5, values.data());
    EXPECT_EQ(pad.mButtons[15].held, 1) << "records beyond the count keep their contents";
    // Records 5 to 9 come back into use here, and 10 to 19 on the next call. Entering use wipes a
    // record, so those ten have seen one update and settleCount reads 1; record 4 never left use
    // and stays held.
    pad.update(10, values.data());
    pad.update(20, values.data());
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(pad.mButtons[i].held, 0) << i;
        EXPECT_EQ(pad.mButtons[i].settleCount, 1) << i;
    }
    EXPECT_EQ(pad.mButtons[4].held, 1) << "records below the old count are kept";

    for (int i = 0; i < 200; ++i) {
        values[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    pad.update(200, values.data());
    EXPECT_EQ(pad.mCount, cInputPad::kNumButtons);
    EXPECT_EQ(pad.mButtons[95].value, 95.0f);
    pad.update(-3, values.data());
    EXPECT_EQ(pad.mCount, 0);
}

// State i is compiled from names[i], so the order of names sets the state numbers. The purge comes
// last because compileMap works from the parsed statements. Its results are not looked at, so a
// test may pass names that fail.
std::unique_ptr<cInputMap> MapOf(const std::string& text, inputtest::MessageLog& log,
                                 const std::vector<std::string>& names) {
    auto map = std::make_unique<cInputMap>();
    map->init(static_cast<int32_t>(names.size()));
    map->loadMapFile(text.data(), static_cast<int32_t>(text.size()), log.sink());
    for (size_t i = 0; i < names.size(); ++i) {
        map->compileMap(static_cast<int32_t>(i), names[i].c_str());
    }
    map->purgeMapFile();
    return map;
}

TEST(InputMap, GetStateAndPadsWithoutValues) {
    inputtest::MessageLog log;
    const auto map = MapOf("s = button0; n = !button0;", log, {"s", "n"});
    ASSERT_TRUE(log.lines.empty());
    cInputPad pad;
    cInput input(&pad, map.get());
    EXPECT_TRUE(input.mRemotePointerEnabled);
    EXPECT_TRUE(input.mButtonsToUI);
    EXPECT_EQ(map->getValue(&pad, 0), 0.0f) << "a pad without values reads 0.0";
    EXPECT_EQ(map->getValue(&pad, 1), 1.0f);

    struct Case {
        float value;
        bool state;
    };
    // A state is on when its value differs from 0: NaN is unequal to everything and so is on, -0.0
    // equals 0 and is off. One update is enough, as the raw value does not wait for settling the
    // way the edges do.
    for (const Case c : {Case{-0.5f, true}, Case{kNaN, true}, Case{0.0f, false}, Case{-0.0f, false},
                         Case{2.0f, true}}) {
        pad.update(1, &c.value);
        EXPECT_EQ(input.getState(eInputStates::BeatLeftRight), c.state) << c.value;
        EXPECT_EQ(map->getState(&pad, 0), c.state) << c.value;
    }
}

TEST(InputMap, AFailedStateKeepsNoCode) {
    inputtest::MessageLog log;
    // Each round makes the left sum wait in a temporary register while the right side is worked
    // out, so 64 levels need more registers than there are.
    std::string deep = "button1";
    for (int i = 0; i < 64; ++i) {
        deep = "(button0 + button0) + (" + deep + ")";
    }
    const auto map =
        MapOf("a = button0 + 1; deep = " + deep + "; b = 2;", log, {"a", "missing", "deep", "b"});
    EXPECT_TRUE(log.has("unknown identifier 'missing'"));
    EXPECT_TRUE(log.has("failed to allocate temporary register"));
    EXPECT_EQ(map->codeOffset(0), 0);
    EXPECT_EQ(map->codeOffset(1), -1);
    EXPECT_EQ(map->codeOffset(2), -1);
    EXPECT_EQ(map->codeOffset(3), 4) << "a took LOAD_CONST, its word, ADD and END";
    // b takes 3 words: LOAD_CONST, its constant and END. The two failed states add none, so b
    // starts right after a.
    EXPECT_EQ(map->codeUsed(), 4 + 3);
    EXPECT_EQ(map->codeCapacity(), map->codeUsed());
    cInputPad pad;
    const float one = 1.0f;
    pad.update(1, &one);
    EXPECT_EQ(map->getValue(&pad, 0), 2.0f);
    EXPECT_EQ(map->getValue(&pad, 1), 0.0f);
    EXPECT_EQ(map->getValue(&pad, 2), 0.0f);
    EXPECT_EQ(map->getValue(&pad, 3), 2.0f);
}

// A map file defining all 199 states; state i reads button (i mod 80) plus
// i * 0.5 through a conditional, 8 words of code each.
std::string AllStates() {
    std::string text;
    // State 97, for example, reads button17 and gives button17 + 48.5, or 0 when that button is 0.
    for (int32_t i = 0; i < kNumInputStates; ++i) {
        text += std::string(kInputStateNames[i]) + " = button" + std::to_string(i % 80) +
                " ? button" + std::to_string(i % 80) + " + " + std::to_string(i) + " * 0.5 : 0;\n";
    }
    return text;
}

TEST(InputMap, CodeGrowsBy1024WordsAndIsTrimmed) {
    inputtest::MessageLog log;
    const std::string text = AllStates();
    cInputMap map;
    map.init(kNumInputStates);
    map.loadMapFile(text.data(), static_cast<int32_t>(text.size()), log.sink());
    std::vector<int32_t> capacities;
    for (int32_t state = 0; state < kNumInputStates; ++state) {
        const int32_t capacity = map.codeCapacity();
        const int32_t used = map.codeUsed();
        ASSERT_GT(map.compileMap(state, kInputStateNames[state]), 0) << state;
        // At 8 words a state, state 97 starts with 776 used; 1024 - 776 = 248 is below 256, so the
        // array grows to 2048. The last state starts with 1584 used and 464 free, so there is no
        // third size.
        const int32_t expected = capacity - used < 256 ? capacity + 1024 : capacity;
        ASSERT_EQ(map.codeCapacity(), expected) << state;
        if (capacities.empty() || capacities.back() != map.codeCapacity()) {
            capacities.push_back(map.codeCapacity());
        }
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    EXPECT_EQ(map.codeUsed(), 199 * 8);
    EXPECT_EQ(capacities, (std::vector<int32_t>{1024, 2048}));
    map.purgeMapFile();
    EXPECT_EQ(map.codeCapacity(), map.codeUsed());
    EXPECT_EQ(map.parser(), nullptr);

    std::vector<float> values(96, 0.0f);
    // States 17 and 97 both read button17 but add 8.5 and 48.5; button18 is 0, so state 18 takes
    // the other branch. The parser is gone by now, so the code array alone must give these values.
    values[17] = 3.0f;
    cInputPad pad;
    pad.update(96, values.data());
    EXPECT_EQ(map.getValue(&pad, 17), 3.0f + 8.5f);
    EXPECT_EQ(map.getValue(&pad, 97), 3.0f + 48.5f);
    EXPECT_EQ(map.getValue(&pad, 18), 0.0f);
}

TEST(InputMap, LoaderRunsTheFiveStepsAndQueriesAllocateNothing) {
    cInputMapMemoryFiles files;
    const std::string all = AllStates();
    // The + 1 steps over the newline, so the cut falls between two statements and the included
    // file starts with MenuKey's.
    const size_t half = all.find("\nMenuKey") + 1;
    files.add("data/config/input1.cfg", all.substr(0, half) + "#include \"rest.cfg\"\n");
    files.add("data/config/rest.cfg", all.substr(half));
    inputtest::MessageLog log;
    const tInputMapLoadResult result =
        LoadInputMapFile(files, "data/config/input1.cfg", log.sink());
    ASSERT_NE(result.map, nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    EXPECT_EQ(result.compiledStates, kNumInputStates);
    EXPECT_EQ(result.map->codeCapacity(), result.map->codeUsed());

    std::vector<float> values(86, 1.0f);
    cInputPad pad;
    pad.update(86, values.data());
    cInput input(&pad, result.map.get());
    const long before = gAllocations.load();
    float sum = 0.0f;
    for (int32_t state = 0; state < kNumInputStates; ++state) {
        sum += input.getValue(static_cast<eInputStates>(state));
        sum += input.getState(static_cast<eInputStates>(state)) ? 1.0f : 0.0f;
    }
    EXPECT_EQ(gAllocations.load(), before) << "queries allocate nothing";
    EXPECT_GT(sum, 0.0f);
    // The allocation counter does see allocations.
    auto* probe = new int(1);
    // Exactly one more also means that the passing checks since the first reading allocated
    // nothing.
    EXPECT_EQ(gAllocations.load(), before + 1);
    delete probe;
}

}  // namespace
