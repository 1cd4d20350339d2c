#pragma once

// The debug menus on screen, each reached through the menu driver by a
// short scripted key sequence over the demo input map.

namespace renderscene {

// The render toggles menu scrolled to its twentieth row.
void DrawMenuRenderToggles();
// The depth fog menu with its colour row expanded.
void DrawMenuDepthFog();
// A range-graph row in plot mode, one value raised with the stick.
void DrawMenuRangeGraph();
// Tuning menu `Index` of the sixteen (`TuningMenus()`) from its top (0-15),
// and at its last row after d-pad taps down to it (the four longer than a
// screen: 0, 5, 10 and 11).
template <int Index>
void DrawTuningMenuTop();
template <int Index>
void DrawTuningMenuEnd();
// The visual effects main menu, listing the sixteen, from its top and at
// its last row.
void DrawMenuMain();
void DrawMenuMainEnd();
// Releases what the menu scenes kept for their frames.
void FinishMenuScene();

}  // namespace renderscene
