// Palette recolouring by bands from an untouched copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "characters/population/CharPaletteRecolour.h"
#include "core/files/ByteOrder.h"
#include "core/memory/VKAllocators.h"
#include "render/DrawState.h"
#include "render/shape/CreateStruct.h"
#include "render/shape/MemObject.h"
#include "support/engine/engine_machine.h"

namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

using KilnShape::ClutElement;
using KilnShape::CreateStruct;
using Population::recolour::RecolourPalette;

constexpr uint16_t kUntouched = 0xABCD;
constexpr tHSL kNone = {0.0f, 0.0f, 0.0f};

// An opaque RGB5A3 entry from 5-bit channels.
uint16_t Opaque(int r, int g, int b) {
    return static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b);
}

// A palette copy of `count` RGB5A3 entries, entry i given by `entry(i)`.
template <typename Entry>
ClutElement MakeCopy(int count, Entry entry) {
    CreateStruct request;
    request.clutType = 50;
    request.clutCount = count;
    ClutElement clut = ClutElement::Create(request, 0);
    for (int i = 0; i < count; ++i) {
        big_put(clut.GetData() + 2 * i, entry(i), 2);
    }
    return clut;
}

// A registered palette of 256 entries, all kUntouched.
struct Registered {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(512);
    tPaletteRecord record;
    Registered() {
        for (int i = 0; i < 256; ++i) {
            big_put(bytes.data() + 2 * i, kUntouched, 2);
        }
        record.data = bytes.data();
        record.dataSize = static_cast<uint32_t>(bytes.size());
        record.entries = 256;
    }
    uint16_t operator[](int i) const { return static_cast<uint16_t>(big_get(&bytes[2 * i], 2)); }
};

// A spread of colours: hues round the wheel, greys, a translucent entry.
uint16_t Varied(int i) {
    if (i % 7 == 3) {
        return static_cast<uint16_t>(0x3000 | (i & 15) << 8 | 0x48);  // alpha 3 of 7
    }
    return Opaque(i % 32, (i * 5) % 32, (i * 11) % 32);
}

// Shapes come from the engine's allocator, as in the game.
void OnEngine(const std::function<void()>& body) {
    ASSERT_EQ(support::RunWithEngineHeap([&body] {
                  KilnShape::GraphObject::SetAllocator(cVKIAllocator::GetTheAllocator());
                  body();
                  KilnShape::GraphObject::SetAllocator(nullptr);
              }),
              0);
}

TEST(PaletteRecolour, ZeroOffsetsRewriteTheThreeBandsOnly) {
    OnEngine([] {
        const ClutElement copy = MakeCopy(256, Varied);
        Registered palette;
        RecolourPalette(copy, palette.record, kNone, kNone, kNone);
        for (int i = 0; i < 196; ++i) {
            EXPECT_NE(palette[i], kUntouched) << "entry " << i;
        }
        for (int i = 196; i < 256; ++i) {
            EXPECT_EQ(palette[i], kUntouched) << "entry " << i;
        }
        // Fully saturated primaries and greys survive the round trip through
        // HSL exactly, and a translucent entry keeps its alpha bits.
        const ClutElement pure = MakeCopy(256, [](int i) {
            const uint16_t entries[] = {Opaque(31, 0, 0), Opaque(0, 31, 0),
                                        Opaque(0, 0, 31), Opaque(31, 31, 31),
                                        Opaque(0, 0, 0),  static_cast<uint16_t>(0x5000 | 0x0F00)};
            return entries[i % 6];
        });
        RecolourPalette(pure, palette.record, kNone, kNone, kNone);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(palette[i], static_cast<uint16_t>(big_get(pure.GetData() + 2 * i, 2)))
                << "entry " << i;
        }
        pure.Destroy(pure);
        copy.Destroy(copy);
    });
}

TEST(PaletteRecolour, ASixteenEntryPaletteChangesOnlyItsSecondaryBand) {
    OnEngine([] {
        const ClutElement copy = MakeCopy(16, [](int i) { return Opaque(i, 31 - i, 7); });
        Registered palette;
        const tHSL white = {0.0f, 0.0f, 1.0f};
        RecolourPalette(copy, palette.record, white, white, white);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(palette[i] & 0x7FFF, 0x7FFF) << "entry " << i;
        }
        for (int i = 16; i < 256; ++i) {
            EXPECT_EQ(palette[i], kUntouched) << "entry " << i;
        }
        copy.Destroy(copy);
    });
}

TEST(PaletteRecolour, LightnessExtremesGreysAndRepeats) {
    OnEngine([] {
        const ClutElement copy = MakeCopy(256, Varied);
        Registered palette;
        // Secondary to white, primary to black, skin hue-shifted.
        const tHSL white = {0.0f, 0.0f, 1.0f};
        const tHSL black = {0.0f, 0.0f, -1.0f};
        const tHSL shift = {45.0f, 0.3f, 0.1f};
        RecolourPalette(copy, palette.record, shift, black, white);
        for (int i = 0; i < 64; ++i) {
            if (i % 7 != 3) {
                EXPECT_EQ(palette[i], 0xFFFF) << "entry " << i;
            }
        }
        for (int i = 64; i < 128; ++i) {
            if (i % 7 != 3) {
                EXPECT_EQ(palette[i], 0x8000) << "entry " << i;
            }
        }
        const std::vector<uint8_t> first = palette.bytes;
        RecolourPalette(copy, palette.record, shift, black, white);
        EXPECT_EQ(palette.bytes, first) << "the copy is the source both times";

        // A grey keeps saturation 0 under any hue or saturation offset.
        const ClutElement greys =
            MakeCopy(256, [](int i) { return Opaque(i % 32, i % 32, i % 32); });
        const tHSL strong = {120.0f, 0.9f, 0.0f};
        RecolourPalette(greys, palette.record, strong, strong, strong);
        for (int i = 0; i < 196; ++i) {
            const int r = palette[i] >> 10 & 31;
            const int g = palette[i] >> 5 & 31;
            const int b = palette[i] & 31;
            EXPECT_TRUE(r == g && g == b) << "entry " << i;
        }
        greys.Destroy(greys);
        copy.Destroy(copy);
    });
}

// The hue in degrees of an RGB5A3 entry's colour.
float HueOf(uint16_t entry) {
    const float r = static_cast<float>(entry >> 10 & 31);
    const float g = static_cast<float>(entry >> 5 & 31);
    const float b = static_cast<float>(entry & 31);
    const float max = std::max({r, g, b});
    const float d = max - std::min({r, g, b});
    if (max == r) {
        return std::fmod(60.0f * (g - b) / d + 360.0f, 360.0f);
    }
    if (max == g) {
        return 120.0f + 60.0f * (b - r) / d;
    }
    return 240.0f + 60.0f * (r - g) / d;
}

TEST(PaletteRecolour, ANegativeHueWrapsRoundTheWheel) {
    OnEngine([] {
        // Hue 100 (5-bit channels 10, 31, 0 give 100.6), moved by -200.
        const ClutElement copy = MakeCopy(256, [](int) { return Opaque(10, 31, 0); });
        EXPECT_NEAR(HueOf(Opaque(10, 31, 0)), 100.0f, 1.0f);
        Registered palette;
        const tHSL back = {-200.0f, 0.0f, 0.0f};
        RecolourPalette(copy, palette.record, kNone, kNone, back);
        EXPECT_NEAR(HueOf(palette[0]), 260.0f, 3.0f);
        EXPECT_EQ(palette[64], Opaque(10, 31, 0)) << "the primary band is left as it was";
        copy.Destroy(copy);
    });
}

}  // namespace
