#pragma once

// Scenes of the screen effects: the screen tint over a row of colour bars
// and the bloom chain over a bright stripe.

namespace renderscene {

// Colour bars, then the demo stage's warm tint (scale 1, 0.93, 0.86 with
// offset 0.15, 0.05, 0) over the whole screen.
void DrawFxTint();
// Colour bars under one screen flash at full strength, folded into a
// neutral tint.
void DrawFxFlash();
void FinishFxFlash();
// A bright stripe over a dark floor, bloomed at intensity 0.5.
void DrawFxBloom();
// The same chain stopped after its fourth stage.
void DrawFxBloomStage4();
void FinishFxBloom();

}  // namespace renderscene
