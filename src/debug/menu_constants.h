#pragma once

// The debug menus' shared layout constants, colours and the key and result
// codes every row follows. The overlay is 640 x 480 screen units.

#include <cstddef>
#include <cstdint>

#include "core/math/ARGBColour.h"

// Text colours are red, green and blue; text is always drawn opaque.
struct tMenuRGB {
    float r;
    float g;
    float b;
};

namespace menu {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

constexpr float kMenuItemGapX = 16.0f;
// A label cut to fit its row is copied into a buffer of this many bytes.
constexpr size_t kMaxLabelBytes = 256;
constexpr float kMenuItemGapY = 6.0f;
constexpr float kArrowWidth = 22.0f;
constexpr float kArrowHeight = 15.0f;
constexpr float kArrowEdgeOffset = 32.0f;
constexpr float kArrowEdgeBorder = 6.0f;
constexpr float kArrowTopBorder = 3.0f;
constexpr float kArrowBotBorder = 4.0f;
constexpr float kArrowVertWidth = 3.0f;
// The free band above and below a scrolled list: room for the arrow boxes.
constexpr float kScreenGapY = 6.0f + kArrowEdgeOffset + kArrowHeight;
static_assert(kScreenGapY == 53.0f);

// The box frame's thickness in screen units: the outer quarter of the box
// texture is stretched over it.
constexpr float kBoxFrame = 8.0f;

// The draw layer of everything the menus queue, and the highest layer a
// plot's pieces may be raised to.
constexpr uint32_t kMenuLayer = 17;
constexpr uint32_t kTopLayer = 24;

// Blend modes of the draw state: replace and alpha blend.
constexpr uint32_t kBlendReplace = 1;
constexpr uint32_t kBlendAlpha = 5;

// Key codes of the menu system's key field.
enum eMenuKey : int32_t {
    kKeyNone = -1,
    kKeyUp = 0,
    kKeyDown = 1,
    kKeyLeft = 2,
    kKeyRight = 3,
    kKeyStepDown = 4,
    kKeyStepUp = 5,
    kKeySelect = 6,
    kKeyBack = 7,
    kKeyDone = 8,
    kKeyInsert = 9,
    kKeyDelete = 10,
};

// Results of an item's input.
enum eMenuResult : int32_t {
    kResultNone = 0,
    kResultDone = 1,
    kResultBack = 2,
    kResultNext = 3,
    kResultPrevious = 4,
};

inline constexpr tARGB kBoxSelectedColor{0.5f, 0.2f, 0.2f, 0.5f};
inline constexpr tARGB kBoxUnselectedColor{0.5f, 0.15f, 0.15f, 0.4f};
inline constexpr tMenuRGB kTextSelectedColor{1.0f, 0.5f, 0.25f};
inline constexpr tMenuRGB kTextUnselectedColor{0.5f, 0.5f, 0.25f};

}  // namespace menu
