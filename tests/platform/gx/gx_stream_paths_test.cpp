// The command processor's shortcuts for the usual commands against its
// general forms (UseGeneralStreamPaths) and against what the commands say.
// Loads of XF memory, by command and through the indexed matrix arrays:
// wholly inside XF memory, reaching past its end into the registers,
// wrapping at the end of the address space, and indexed matrices whole in
// their array, cut short by it, reaching past XF memory's end or with no
// array at all. The vertex arrays' memory kept for a run: a primitive whose
// array moved takes the new memory, and a change of the address map between
// runs is seen by the next run.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gx/command_processor.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"
#include "rvl/gx.h"

namespace {

constexpr uint32_t kPhysical = 0x20000;
constexpr uint32_t kArrayStride = 48;  // a 3 x 4 matrix a slot
constexpr uint32_t kArraySlots = 8;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void LoadXf(std::vector<uint8_t>& out, uint16_t address, const std::vector<uint32_t>& words) {
    out.push_back(gx::kOpLoadXf);
    Put16(out, static_cast<uint32_t>(words.size() - 1));
    Put16(out, address);
    for (uint32_t w : words) {
        Put32(out, w);
    }
}

void LoadCp(std::vector<uint8_t>& out, uint8_t address, uint32_t value) {
    out.push_back(gx::kOpLoadCp);
    out.push_back(address);
    Put32(out, value);
}

// `count` words of array `array` (12-15: A-D) from element `index` into XF
// memory at `address`.
void LoadIndexed(std::vector<uint8_t>& out, int array, uint32_t index, uint32_t count,
                 uint32_t address) {
    out.push_back(static_cast<uint8_t>(gx::kOpLoadIndexA + 8 * (array - 12)));
    Put16(out, index);
    Put16(out, (count - 1) << 12 | address);
}

// Words of every kind a float register may hold: numbers, zeros of both
// signs, infinities and not-a-numbers with payloads.
std::vector<uint32_t> Words(std::mt19937& random, size_t count) {
    const uint32_t odd[] = {0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00001u, 0xFFBFFFFFu, 1u};
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; ++i) {
        words[i] = random() % 4 == 0 ? odd[random() % std::size(odd)] : random();
    }
    return words;
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

struct Machine {
    gx::GpuState state;
    gx::Efb efb;
    gx::AddressMap memory;
    std::vector<uint8_t> arena;
    gx::CommandProcessor processor{state, efb, memory};

    explicit Machine(const std::vector<uint8_t>& arenaBytes) : arena(arenaBytes) {
        gx::ResetGpuState(state);
        memory.AddRegion(arena.data(), arena.size(), kPhysical);
    }
    void Run(const std::vector<uint8_t>& stream) {
        EXPECT_EQ(processor.Execute(stream.data(), stream.size()), stream.size());
    }
};

struct Both {
    Machine shortcut;
    Machine general;
    explicit Both(const std::vector<uint8_t>& arena) : shortcut(arena), general(arena) {}
    void Run(const std::vector<uint8_t>& stream) {
        gx::UseGeneralStreamPaths(false);
        shortcut.Run(stream);
        gx::UseGeneralStreamPaths(true);
        general.Run(stream);
        gx::UseGeneralStreamPaths(false);
        // Every word and register the loads reach, and the reads cut short.
        EXPECT_EQ(std::memcmp(shortcut.state.xfMemory.data(), general.state.xfMemory.data(),
                              sizeof(float) * shortcut.state.xfMemory.size()),
                  0);
        EXPECT_EQ(shortcut.state.numColours, general.state.numColours);
        EXPECT_EQ(shortcut.state.numTexGens, general.state.numTexGens);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Bits(shortcut.state.viewport[i]), Bits(general.state.viewport[i]));
        }
        EXPECT_EQ(shortcut.memory.ShortReads(), general.memory.ShortReads());
    }
};

// The arena: kArraySlots matrices of host-order floats, as the CPU writes
// them, then two words of the next.
std::vector<uint8_t> MatrixArena(std::mt19937& random) {
    std::vector<uint8_t> arena(kArraySlots * kArrayStride + 8);
    for (size_t i = 0; i + 4 <= arena.size(); i += 4) {
        const uint32_t word = Words(random, 1)[0];
        std::memcpy(arena.data() + i, &word, 4);
    }
    return arena;
}

uint32_t ArenaWord(const std::vector<uint8_t>& arena, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, arena.data() + offset, 4);
    return word;
}

TEST(GxStreamPathsTest, CommandLoadsStoreTheirWordsInsideAndPastXfMemory) {
    std::mt19937 random(11);
    struct Case {
        uint16_t address;
        size_t count;
    };
    const Case cases[] = {
        {0x0000, 12},  // a position matrix
        {0x0400, 9},   // a normal matrix
        {0x0600, 16},  // a light
        {0x067F, 1},   // XF memory's last word
        {0x067C, 8},   // reaching past its end
        {0xFFFE, 4},   // wrapping to the start of the address space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Both both(MatrixArena(random));
        const std::vector<uint32_t> words = Words(random, c.count);
        std::vector<uint8_t> stream;
        LoadXf(stream, c.address, words);
        both.Run(stream);
        for (size_t i = 0; i < c.count; ++i) {
            const uint16_t at = static_cast<uint16_t>(c.address + i);
            if (at < gx::kXfMemoryEnd) {
                EXPECT_EQ(Bits(both.shortcut.state.xfMemory[at]), words[i]) << at;
            }
        }
    }
    // A load reaching from the registers before the colour count into it:
    // the registers take their values as before.
    Both both(MatrixArena(random));
    std::vector<uint8_t> stream;
    const uint16_t first = gx::kXfNumColours - 1;
    LoadXf(stream, first, {0u, 2u});
    both.Run(stream);
    EXPECT_EQ(both.shortcut.state.numColours, 2);
}

TEST(GxStreamPathsTest, IndexedLoadsCopyTheArrayOrReadZerosPastIt) {
    std::mt19937 random(5);
    struct Case {
        int array;
        uint32_t index;
        uint32_t count;
        uint32_t address;
    };
    const Case cases[] = {
        {12, 2, 12, 0x000},                // a position matrix, whole
        {13, 7, 9, 0x400},                 // a normal matrix, the last slot
        {14, kArraySlots, 12, 0x078},      // two words, then past the memory's end
        {15, 3, 16, 0x678},                // reaching past XF memory's end
        {12, kArraySlots - 1, 16, 0x100},  // its last two words past the memory
        {13, 0xFFFF, 4, 0x010},            // an index far past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array * 100 + static_cast<int>(c.index));
        const std::vector<uint8_t> arena = MatrixArena(random);
        Both both(arena);
        std::vector<uint8_t> stream;
        LoadCp(stream, static_cast<uint8_t>(gx::kCpArrayBase + c.array), kPhysical);
        LoadCp(stream, static_cast<uint8_t>(gx::kCpArrayStride + c.array), kArrayStride);
        LoadIndexed(stream, c.array, c.index, c.count, c.address);
        both.Run(stream);
        // Each word past the array's memory reads zero and is counted.
        uint64_t past = 0;
        for (uint32_t i = 0; i < c.count; ++i) {
            const uint64_t offset = uint64_t{c.index} * kArrayStride + 4 * i;
            const bool inside = offset + 4 <= arena.size();
            past += inside ? 0 : 1;
            if (c.address + i < gx::kXfMemoryEnd) {
                const uint32_t expected = inside ? ArenaWord(arena, offset) : 0u;
                EXPECT_EQ(Bits(both.shortcut.state.xfMemory[c.address + i]), expected) << i;
            }
        }
        EXPECT_EQ(both.shortcut.memory.ShortReads(), past);
    }
    // An array whose base names no memory reads zeros, counted once a word.
    Both both(MatrixArena(random));
    std::vector<uint8_t> stream;
    LoadXf(stream, 0x020, Words(random, 4));
    LoadCp(stream, static_cast<uint8_t>(gx::kCpArrayBase + 12), 0x7FFF0000u);
    LoadIndexed(stream, 12, 0, 4, 0x020);
    both.Run(stream);
    EXPECT_EQ(both.shortcut.memory.ShortReads(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Bits(both.shortcut.state.xfMemory[0x020 + i]), 0u);
    }
}

// A triangle of three 8-bit indexes into array 0 (f32 positions, 12 bytes
// each): every vertex is read, cut short or not, whether it draws or not.
void Triangle(std::vector<uint8_t>& out) {
    out.push_back(static_cast<uint8_t>(GX_TRIANGLES));
    Put16(out, 3);
    for (uint8_t i = 0; i < 3; ++i) {
        out.push_back(i);
    }
}

void IndexedPositions(gx::GpuState& state) {
    state.vcd.position = GX_INDEX8;
    state.vat[0].position = gx::AttributeFormat{GX_POS_XYZ, GX_F32, 0};
}

TEST(GxStreamPathsTest, ArraysKeptForARunFollowTheirBasesAndTheMapBetweenRuns) {
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general);
        gx::UseGeneralStreamPaths(general);
        std::vector<uint8_t> arena(64);
        std::vector<uint8_t> outside(36);  // three positions, in no region
        Machine m(arena);
        IndexedPositions(m.state);
        // By handle with the one position its call knew of: the second and
        // third read past it.
        const uint32_t handle = m.memory.Encode32(outside.data(), 12);
        std::vector<uint8_t> stream;
        LoadCp(stream, gx::kCpArrayBase, handle);
        LoadCp(stream, gx::kCpArrayStride, 12);
        Triangle(stream);
        m.Run(stream);
        EXPECT_EQ(m.memory.ShortReads(), 2u);
        // Within one run: the array moves into the arena between two
        // primitives, and back.
        std::vector<uint8_t> moves;
        Triangle(moves);
        LoadCp(moves, gx::kCpArrayBase, kPhysical);
        Triangle(moves);
        LoadCp(moves, gx::kCpArrayBase, handle);
        Triangle(moves);
        m.Run(moves);
        EXPECT_EQ(m.memory.ShortReads(), 6u);
        // Between runs the host declares the memory: its whole block bounds
        // the handle from the next run on.
        m.memory.AddHostBlock(outside.data(), outside.size());
        m.Run(stream);
        EXPECT_EQ(m.memory.ShortReads(), 6u);
    }
    gx::UseGeneralStreamPaths(false);
}

}  // namespace
