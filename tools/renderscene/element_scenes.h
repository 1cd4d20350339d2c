#pragma once

// Scenes of the drawing calls: textured rectangles, a blit and text in the
// generated fonts.

namespace renderscene {

void DrawTexturedRects();
void DrawBlit();
void DrawFontText();

}  // namespace renderscene
