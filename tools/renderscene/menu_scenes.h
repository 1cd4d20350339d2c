#pragma once

// The debug menus on screen, each reached through the menu driver by a
// short scripted key sequence over the demo input map.

#include <string>
#include <vector>

namespace renderscene {

// Parses a key script for the menu scenes (encore-tool renderscene's
// --keys): one key a line, optionally followed by a count ("down 12"), '#'
// starting a comment; the keys are up, down, left, right, a, b, one, two,
// plus, minus, c and z. The taps in order, or false with "line N: reason".
bool ParseMenuKeys(const std::string& text, std::vector<int>* taps, std::string* error);
// Taps every menu scene adds after its own script on its next draws, so that
// a developer walks a menu from where the scene leaves it; empty for none.
void SetMenuSceneKeys(std::vector<int> taps);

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
