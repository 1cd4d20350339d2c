// Draw-sync tokens, breakpoints holding the processor, and the stall hook.

#include <algorithm>
#include <iterator>

#include "gx_fixture.h"

namespace {

using GxSyncTest = GxTest;

uint16_t gLastToken = 0;
int gBreakPoints = 0;

TEST_F(GxSyncTest, TokensArriveInOrderAndCallBack) {
    gLastToken = 0;
    GXSetDrawSyncCallback([](uint16_t token) { gLastToken = token; });
    GXSetDrawSync(7);
    EXPECT_EQ(GXReadDrawSync(), 0);  // not consumed before the flush
    GXFlush();
    EXPECT_EQ(GXReadDrawSync(), 7);
    EXPECT_EQ(gLastToken, 7);
}

TEST_F(GxSyncTest, BreakPointHoldsTheProcessorUntilReleased) {
    gBreakPoints = 0;
    GXSetBreakPtCallback([] { ++gBreakPoints; });
    UseColourPipeline();
    GXFlush();
    void* read = nullptr;
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
    GXEnableBreakPt(write);
    GXSetDrawSync(1);
    DrawColourQuad(0, 0, 8, 8, GXColor{255, 255, 255, 255});
    GXFlush();
    EXPECT_EQ(gBreakPoints, 1);
    EXPECT_EQ(GXReadDrawSync(), 0);
    EXPECT_EQ(Pixel(4, 4).r, 0);
    GXDisableBreakPt();
    EXPECT_EQ(GXReadDrawSync(), 1);
    EXPECT_EQ(Pixel(4, 4).r, 255);
}

TEST_F(GxSyncTest, StalledProcessorMakesNoProgress) {
    host::gx::SetGpuStalled(true);
    GXSetDrawSync(3);
    GXFlush();
    EXPECT_EQ(GXReadDrawSync(), 0);
    host::gx::SetGpuStalled(false);
    EXPECT_EQ(GXReadDrawSync(), 3);
}

TEST_F(GxSyncTest, WorkCostsModelledTime) {
    UseColourPipeline();
    GXFlush();
    int64_t before = host::gx::Stats().busyUntil;
    DrawColourQuad(0, 0, 64, 64, GXColor{1, 2, 3, 255});
    GXFlush();
    host::gx::GpuStats after = host::gx::Stats();
    // 4096 pixels at one cycle each, four cycles per tick, plus the commands.
    EXPECT_GE(after.busyUntil - before, 4096 / 4);
}

}  // namespace

// A run of commands that goes over the FIFO's end: the commands after the
// wrap are read from one copy of the run, wherever the end falls (inside a
// primitive, between two commands), and each one draws what it says.
TEST_F(GxSyncTest, RunAcrossTheFifoEndDrawsEveryCommand) {
    constexpr uint32_t kFifoSize = 4096;
    constexpr int kQuads = 12;
    const uint32_t cases[] = {1, 2, 3, 35, 67, 300};
    for (uint32_t c = 0; c < std::size(cases); ++c) {
        const uint32_t beforeEnd = cases[c];
        SCOPED_TRACE(beforeEnd);
        // Each case's own colours, so the earlier cases' pixels prove nothing.
        const auto red = [c](int q) { return static_cast<uint8_t>(20 * q + 10 + c); };
        std::vector<uint8_t> small(kFifoSize);
        InitPixelPipe(small);
        UseColourPipeline();
        GXFlush();
        // Fill the FIFO with one-byte commands up to `beforeEnd` bytes from
        // its end, and let the processor take them.
        for (;;) {
            void* read = nullptr;
            void* write = nullptr;
            GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
            const auto offset = static_cast<uint32_t>(static_cast<uint8_t*>(write) - small.data());
            if (offset == kFifoSize - beforeEnd) {
                break;
            }
            GXInvalidateVtxCache();
            if (offset % 1024 == 0) {
                GXFlush();
            }
        }
        GXFlush();
        for (int q = 0; q < kQuads; ++q) {
            const auto x = static_cast<float>(q * 10);
            DrawColourQuad(x, 0, x + 8, 8, GXColor{red(q), 0, 0, 255});
        }
        GXSetDrawSync(static_cast<uint16_t>(beforeEnd));
        void* read = nullptr;
        void* write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
        ASSERT_LT(write, read) << "the run does not wrap";
        GXFlush();
        EXPECT_EQ(GXReadDrawSync(), beforeEnd);
        for (int q = 0; q < kQuads; ++q) {
            EXPECT_EQ(Pixel(q * 10 + 4, 4).r, red(q)) << "quad " << q;
        }
        EXPECT_EQ(host::gx::Stats().droppedBytes, 0u);
    }
}

namespace {

// Bytes the processor has not consumed.
uint32_t FifoPending(uint32_t size) {
    void* read = nullptr;
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
    const auto distance = static_cast<uint8_t*>(write) - static_cast<uint8_t*>(read);
    return static_cast<uint32_t>((distance + size) % size);
}

uint32_t FifoWriteOffset(const std::vector<uint8_t>& fifo) {
    void* read = nullptr;
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
    return static_cast<uint32_t>(static_cast<const uint8_t*>(write) - fifo.data());
}

struct CommandCase {
    const char* name;
    void (*write)();
    std::vector<uint8_t> bytes;  // the whole command as the FIFO holds it
    uint32_t firstValue;         // the bytes of its first value
};

// A position (three floats), a BP register (opcode and word), an indexed
// matrix load (opcode and two halves) and an XF register (opcode, count,
// address, word).
const CommandCase kCommands[] = {
    {"position",
     [] { GXPosition3f32(1.0f, 2.0f, 3.0f); },
     {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0},
     4},
    {"bp register", [] { GXInvalidateTexAll(); }, {0x61, 0x66, 0, 0, 0}, 1},
    {"indexed matrix", [] { GXLoadPosMtxIndx(5, GX_PNMTX0); }, {0x20, 0x00, 0x05, 0xB0, 0x00}, 1},
    {"xf register",
     [] {
         GXSetChanAmbColor(GX_COLOR0A0, GXColor{1, 2, 3, 4});
     },
     {0x10, 0x00, 0x00, 0x10, 0x0A, 1, 2, 3, 4},
     1},
};

}  // namespace

// A command of several values that finds the FIFO full with the processor
// held keeps the values that fit, each as a write of its own would, and
// drops the rest: the command is never written or dropped as one piece.
TEST_F(GxSyncTest, FullFifoKeepsEachValueOfACommandThatFits) {
    constexpr uint32_t kFifoSize = 4096;
    struct Case {
        int command;
        uint32_t room;  // bytes left before the FIFO is full
        uint32_t written;
    };
    const Case cases[] = {
        {0, 12, 12}, {0, 11, 8}, {0, 8, 8}, {0, 5, 4}, {0, 3, 0}, {1, 5, 5}, {1, 4, 1},
        {1, 0, 0},   {2, 4, 3},  {2, 2, 1}, {3, 9, 9}, {3, 8, 5}, {3, 5, 5}, {3, 2, 1},
    };
    for (const Case& c : cases) {
        const CommandCase& command = kCommands[c.command];
        SCOPED_TRACE(testing::Message() << command.name << ", room " << c.room);
        std::vector<uint8_t> fifo(kFifoSize);
        InitPixelPipe(fifo);
        UseColourPipeline();
        GXFlush();
        void* read = nullptr;
        void* write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
        GXEnableBreakPt(write);
        // One-byte commands up to `room` bytes short of full (32 bytes stay
        // free), the processor held at the breakpoint.
        while (FifoPending(kFifoSize) < kFifoSize - 32 - c.room) {
            GXInvalidateVtxCache();
        }
        ASSERT_EQ(FifoPending(kFifoSize), kFifoSize - 32 - c.room);
        const uint64_t droppedBefore = host::gx::Stats().droppedBytes;
        const uint32_t at = FifoWriteOffset(fifo);
        command.write();
        EXPECT_EQ(FifoPending(kFifoSize), kFifoSize - 32 - c.room + c.written);
        EXPECT_EQ(host::gx::Stats().droppedBytes - droppedBefore, command.bytes.size() - c.written);
        for (uint32_t i = 0; i < c.written; ++i) {
            EXPECT_EQ(fifo[(at + i) % kFifoSize], command.bytes[i]) << "byte " << i;
        }
    }
}

// A display list that runs out in the middle of a command holds the values
// that fitted before it; the list then reports no size.
TEST_F(GxSyncTest, ListCutInsideACommandHoldsTheValuesThatFitted) {
    for (const CommandCase& command : kCommands) {
        SCOPED_TRACE(command.name);
        alignas(32) static uint8_t list[64];
        std::fill(std::begin(list), std::end(list), 0xEE);
        // Room for the command's first byte and no more.
        constexpr uint32_t kFilled = sizeof(list) - 1;
        GXBeginDisplayList(list, sizeof(list));
        for (uint32_t i = 0; i < kFilled; ++i) {
            GXInvalidateVtxCache();
        }
        command.write();
        EXPECT_EQ(GXEndDisplayList(), 0u);
        EXPECT_EQ(list[kFilled - 1], 0x48);
        EXPECT_EQ(list[kFilled], command.firstValue == 1 ? command.bytes[0] : 0xEE);
    }
}
