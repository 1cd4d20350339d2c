/*
 * Answers questions about texel type codes: depth, group, palette equivalent and one-step
 * converter. The depths are built once at compile time and read through gTexelTypeToBpp, where 0
 * means that a code has no texels. For conversion, TypeToIndex turns codes into the row and column
 * of converterIndex, whose entry selects a record in converters. Nothing here changes at run time.
 */
#include "render/shape/TexelType.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "render/shape/Converter.h"

namespace KilnShape {

namespace {

constexpr std::array<uint8_t, 256> BuildDepthTable() {
    // Starts as all zeros, so a code missing from the lists below has no depth. Listing a code
    // twice would leave it with the later value.
    std::array<uint8_t, 256> table{};
    auto set = [&table](std::initializer_list<int> codes, uint8_t bits) {
        for (int code : codes) {
            table[static_cast<size_t>(code)] = bits;
        }
    };
    set({8, 9, 10, 11, 128, 129, 130, 131, 132, 133, 134, 135, 136}, 1);
    set({12, 13, 14, 15}, 2);
    set({1, 16, 24, 30, 88, 96, 121, 122}, 4);
    set({2, 17, 18, 25, 65, 89, 97, 98, 100, 123}, 8);
    set({28, 108}, 12);
    set({3,  6,  19, 20, 21, 26,  32,  41,  45,  48,  49, 50,
         57, 66, 90, 91, 92, 101, 103, 104, 109, 120, 126},
        16);
    set({4, 34, 47, 67, 93, 102, 127}, 24);
    set({5, 22, 33, 42, 44, 46, 51, 56, 64, 94, 106, 125}, 32);
    return table;
}

constexpr std::array<uint8_t, 256> kDepths = BuildDepthTable();

}  // namespace

// A plain array cannot be initialised from a std::array, so the macros spell out the elements: 16
// uses of ROW16 with 16 each make 256. Adding a depth means changing BuildDepthTable, not this.
const uint8_t gTexelTypeToBpp[256] = {
#define ROW(i) kDepths[i], kDepths[i + 1], kDepths[i + 2], kDepths[i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),  ROW16(96),  ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW
};

int DepthOf(TexelType type) {
    if (type < 0 || type > 255) {
        return 0;
    }
    const int bits = gTexelTypeToBpp[type];
    return bits == 15 ? 16 : bits;
}

// Palette codes 48-51 share the indexes of texel codes 19-22, so both use the same converters. The
// numbers must match the layout of the converter index tables; -1 must be tested before indexing,
// as GetMover does.
int TypeToIndex(TexelType type) {
    switch (type) {
        case 24:
            return 0;
        case 25:
            return 1;
        case 21:
        case 50:
            return 2;
        case 20:
        case 49:
            return 3;
        case 22:
        case 51:
            return 4;
        case 16:
            return 5;
        case 17:
            return 6;
        case 18:
            return 7;
        case 19:
        case 48:
            return 8;
        case 64:
            return 9;
        default:
            return -1;
    }
}

int TexelTypeHelper::HasAlpha(TexelType type) {
    // Any code other than these three gives 1, even one without a depth, so the caller must know
    // the type is valid.
    return (type == 16 || type == 17 || type == 20) ? 0 : 1;
}

int TexelTypeHelper::IsIndexed(TexelType type) {
    return (type == 24 || type == 25 || IsGst(type)) ? 1 : 0;
}

int TexelTypeHelper::IsGst(TexelType type) {
    return (type >= 8 && type <= 15) ? 1 : 0;
}

int TexelTypeHelper::IsSwizzleable(TexelType type) {
    // Depth alone decides, so 24-bit types are excluded while code 30, at 4 bits, is accepted.
    const int bits = (type < 0 || type > 255) ? 0 : gTexelTypeToBpp[type];
    return (bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 32) ? 1 : 0;
}

int TexelTypeHelper::IsCompressed(TexelType type) {
    return (type >= 128 && type <= 255) ? 1 : 0;
}

int TexelTypeHelper::IsDxt(TexelType type) {
    return type == 30 ? 1 : 0;
}

int TexelTypeHelper::IsClutType(TexelType type) {
    return (type >= 48 && type <= 51) ? 1 : 0;
}

TexelType TexelTypeHelper::GetTextureType(TexelType type) {
    // Palette codes have depths too; without the IsClutType test, 51 would come back unchanged
    // instead of as 22.
    if (type >= 0 && type <= 255 && gTexelTypeToBpp[type] != 0 && !IsClutType(type)) {
        return type;
    }
    switch (type) {
        case 48:
            return 19;
        case 49:
            return 20;
        case 50:
            return 21;
        case 51:
            return 22;
        case 64:
            return 64;
        default:
            return 0;
    }
}

TexelType TexelTypeHelper::DepthToTextureType(int bits) {
    switch (bits) {
        case 4:
            return 24;
        case 8:
            return 25;
        case 15:
            return 21;
        case 16:
            return 20;
        case 32:
            return 22;
        default:
            return 0;
    }
}

RowFunction TexelTypeHelper::GetMover(TexelType out, TexelType in) {
    const int from = TypeToIndex(in);
    const int to = TypeToIndex(out);
    if (from < 0 || to < 0) {
        return nullptr;
    }
    const Converter& converter = converters[converterIndex[from][to]];
    // The table entry may be just the first step of a longer chain. If that step ends in another
    // type there is no direct converter, and the result is null; GetConverterList is what follows
    // several steps.
    return converter.outputType == out ? converter.function : nullptr;
}

}  // namespace KilnShape
