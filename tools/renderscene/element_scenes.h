#pragma once

// Scenes of the drawing calls: textured rectangles, a blit and text in the
// generated fonts, a screen capture.

namespace renderscene {

void DrawTexturedRects();
void DrawBlit();
void DrawFontText();
void DrawScreenCapture();

}  // namespace renderscene
