#include "core/system/mem_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MemCrc16, KnownCheckValues) {
    struct Case {
        const char* text;
        uint16_t start;
        uint16_t expected;
    };
    const Case cases[] = {
        {"123456789", 0, 0xBB3D},
        {"abc", 0, 0x9738},
        {"", 0x1234, 0x1234},  // no bytes: the start value unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MEM_crc16(c.text, static_cast<int32_t>(std::strlen(c.text)), c.start), c.expected)
            << c.text;
    }
}

TEST(MemCrc16, StartValueIsTheInitialRegisterAndChainsAcrossCalls) {
    const char* text = "123456789";
    const uint16_t first = MEM_crc16(text, 4, 0);
    EXPECT_EQ(MEM_crc16(text + 4, 5, first), 0xBB3D);
    EXPECT_EQ(crctab[1], 0xC0C1u);
    EXPECT_EQ(crctab[128], 0xA001u);
    EXPECT_EQ(MEM_crc16(text, -5, 0x4242), 0x4242);
}

// Runs fill at an offset inside a 32-byte aligned buffer with guard bytes.
std::vector<uint8_t> FillAt(size_t offset, uint32_t pattern, int32_t count) {
    alignas(64) static uint8_t buffer[256];
    std::memset(buffer, 0x55, sizeof buffer);
    MEM_fill(buffer + offset, pattern, count);
    return std::vector<uint8_t>(buffer, buffer + sizeof buffer);
}

TEST(MemFill, SevenBytesAtOneModFourUseBigEndianUnits) {
    const std::vector<uint8_t> bytes = FillAt(1, 0xDEADBEEF, 7);
    const uint8_t expected[] = {0x55, 0xEF, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF, 0x55};
    for (size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    }
}

TEST(MemFill, AlignedWordsHoldThePatternInConsoleOrder) {
    const std::vector<uint8_t> bytes = FillAt(32, 0xDEADBEEF, 100);
    for (size_t i = 32; i < 32 + 100 - 2; ++i) {
        const uint8_t word[] = {0xDE, 0xAD, 0xBE, 0xEF};
        EXPECT_EQ(bytes[i], word[i % 4]) << "byte " << i;
    }
    // The tail's 16-bit unit takes the low half of the pattern.
    EXPECT_EQ(bytes[130], 0xBE);
    EXPECT_EQ(bytes[131], 0xEF);
    EXPECT_EQ(bytes[132], 0x55);
}

// Every size and alignment against memset for patterns of four equal bytes,
// and against a model of the units for a mixed pattern.
TEST(MemFill, AgreesWithMemsetOverSizesAndAlignments) {
    for (size_t offset = 0; offset < 36; ++offset) {
        for (int32_t count = -2; count < 150; ++count) {
            for (uint32_t pattern : {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
                const std::vector<uint8_t> bytes = FillAt(offset, pattern, count);
                for (size_t i = 0; i < bytes.size(); ++i) {
                    const bool inside = count > 0 && i >= offset && i < offset + size_t(count);
                    const uint8_t expected = inside ? static_cast<uint8_t>(pattern) : 0x55;
                    ASSERT_EQ(bytes[i], expected)
                        << "offset " << offset << " count " << count << " byte " << i;
                }
            }
        }
    }
}

TEST(MemFill, MixedPatternBytesFollowTheirUnits) {
    // Inside the range, a byte is either the pattern byte of its address in an
    // aligned word, or the low byte(s) used by a lone byte or 16-bit unit.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (int32_t count = 1; count < 80; ++count) {
            const std::vector<uint8_t> bytes = FillAt(offset, 0x11223344, count);
            for (size_t i = offset; i < offset + size_t(count); ++i) {
                const uint8_t byte = bytes[i];
                ASSERT_TRUE(byte == 0x11 || byte == 0x22 || byte == 0x33 || byte == 0x44);
                if (i % 4 == 0 && i + 4 <= offset + size_t(count) && i >= offset) {
                    // An aligned word wholly inside the range is stored whole.
                    EXPECT_EQ(bytes[i], 0x11);
                    EXPECT_EQ(bytes[i + 1], 0x22);
                    EXPECT_EQ(bytes[i + 2], 0x33);
                    EXPECT_EQ(bytes[i + 3], 0x44);
                }
            }
        }
    }
}

void ExpectMixedFillMatchesUnits() {
    const uint8_t word[] = {0x11, 0x22, 0x33, 0x44};
    for (size_t offset = 0; offset < 40; ++offset) {
        for (int32_t count = 1; count < 420; ++count) {
            std::vector<uint8_t> expected(512, 0x55);
            size_t at = offset;
            size_t left = static_cast<size_t>(count);
            if (at % 2 == 1) {
                expected[at++] = 0x44;
                --left;
            }
            if (at % 4 == 2 && left >= 2) {
                expected[at++] = 0x33;
                expected[at++] = 0x44;
                left -= 2;
            }
            for (; left >= 4; left -= 4) {
                for (uint8_t byte : word) {
                    expected[at++] = byte;
                }
            }
            if (left >= 2) {
                expected[at++] = 0x33;
                expected[at++] = 0x44;
                left -= 2;
            }
            if (left == 1) {
                expected[at] = 0x44;
            }
            alignas(64) uint8_t buffer[512];
            std::memset(buffer, 0x55, sizeof buffer);
            MEM_fill(buffer + offset, 0x11223344, count);
            ASSERT_EQ(std::memcmp(buffer, expected.data(), sizeof buffer), 0)
                << "offset " << offset << " count " << count;
        }
    }
}

// The whole range, head and tail included, for a pattern of four different
// bytes: a lone byte at an odd start, a 16-bit unit to reach a word, whole
// words, then a 16-bit unit and a lone byte. Offsets cover every position
// against the 32-byte stores and sizes reach past their unrolled loop, with
// the wide stores and with the baseline ones.
TEST(MemFill, MixedPatternMatchesTheConsoleUnitsAtEverySizeAndAlignment) {
    for (bool baseline : {false, true}) {
        MEM_useBaselineStoresForTests(baseline);
        ExpectMixedFillMatchesUnits();
    }
    MEM_useBaselineStoresForTests(false);
}

TEST(MemClear, ZeroesExactlyTheRange) {
    alignas(32) uint8_t buffer[40];
    std::memset(buffer, 0xEE, sizeof buffer);
    MEM_clear(buffer + 3, 33);
    for (size_t i = 0; i < sizeof buffer; ++i) {
        EXPECT_EQ(buffer[i], (i >= 3 && i < 36) ? 0 : 0xEE) << i;
    }
}

TEST(MemCopy, AgreesWithMemcpyOverSizesAndAlignments) {
    alignas(64) uint8_t source[160];
    alignas(64) uint8_t destination[160];
    alignas(64) uint8_t expected[160];
    for (size_t i = 0; i < sizeof source; ++i) {
        source[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    for (size_t sourceOffset = 0; sourceOffset < 8; ++sourceOffset) {
        for (size_t destinationOffset = 0; destinationOffset < 8; ++destinationOffset) {
            for (int32_t count = -1; count < 140; ++count) {
                std::memset(destination, 0x5A, sizeof destination);
                std::memset(expected, 0x5A, sizeof expected);
                if (count > 0) {
                    std::memcpy(expected + destinationOffset, source + sourceOffset, size_t(count));
                }
                MEM_copy(destination + destinationOffset, source + sourceOffset, count);
                ASSERT_EQ(std::memcmp(destination, expected, sizeof expected), 0)
                    << "source " << sourceOffset << " destination " << destinationOffset
                    << " count " << count;
            }
        }
    }
}

TEST(MemCopy, OverlapWithDestinationBelowSourceIsCorrect) {
    for (size_t shift : {1u, 2u, 3u, 4u, 6u, 16u}) {
        alignas(32) uint8_t buffer[128];
        uint8_t reference[128];
        for (size_t i = 0; i < sizeof buffer; ++i) {
            buffer[i] = reference[i] = static_cast<uint8_t>(i);
        }
        MEM_copy(buffer, buffer + shift, 100);
        std::memmove(reference, reference + shift, 100);
        EXPECT_EQ(std::memcmp(buffer, reference, sizeof buffer), 0) << "shift " << shift;
    }
}

}  // namespace
