#pragma once

// Layout and drawing of the Home Button menu. The menu draws in the space the
// game sets up before calling HBMDraw: an orthographic projection centred on
// the screen with y up, 228 units from the centre to the top edge and 304 to
// the side (416 on a 16:9 television); vertex format 4 with two-component
// float positions and RGBA8 colours; one colour channel fed by the vertex
// colour; a blend stage passing that colour; depth test less-or-equal. The
// menu draws flat panels and lettering only, so that is all it needs.

#include <cstdint>

#include "rvl/types.h"

namespace hbm {

enum Choice : int32_t {
    kChoiceReturnToMenu = 0,
    kChoiceReset = 1,
    kChoiceClose = 2,
    kChoiceCount = 3,
};

// Half the width of the game's menu projection on a 4:3 television.
inline constexpr float kHalfWidth43 = 304.0f;
inline constexpr float kHalfHeight = 228.0f;

inline constexpr float kPanelWidth = 176.0f;
inline constexpr float kPanelHeight = 120.0f;
inline constexpr float kPanelBorder = 6.0f;
// Layout units per font pixel.
inline constexpr float kLabelScale = 3.0f;

inline constexpr GXColor kPanelFill = {40, 48, 64, 255};
inline constexpr GXColor kPanelEdge = {112, 120, 136, 255};
inline constexpr GXColor kSelectedFill = {32, 112, 208, 255};
inline constexpr GXColor kSelectedEdge = {255, 216, 64, 255};
inline constexpr GXColor kLabelInk = {255, 255, 255, 255};

// A rectangle in layout units (y up: top > bottom).
struct MenuRect {
    float left;
    float bottom;
    float right;
    float top;
};

// The half width the menu lays itself out in: the 4:3 width, widened by the
// game's horizontal adjustment when the 16:9 layout is on. A factor outside
// 1-2 is not one the game would give and keeps the 4:3 layout.
float LayoutHalfWidth(bool adjust, float adjustX);

// The panel of a choice: the choices stand in a row, each centred in its
// third of the screen, which is where the pointer selects it.
MenuRect PanelRect(int32_t choice, float halfWidth);

// The label of a choice; lines are separated by '\n'.
const char* PanelLabel(int32_t choice);

// Draws the three panels with `cursor` highlighted, and their labels.
void DrawMenu(int32_t cursor, float halfWidth);

}  // namespace hbm
