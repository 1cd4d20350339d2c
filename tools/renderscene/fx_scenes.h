#pragma once

// Scenes of the screen effects: the screen tint over a row of colour bars
// the bloom chain over a bright stripe, and a transition over a screen grab.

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
// A still grab of colour bars over a new screen: the left half through a
// transition (0.5 s in, 1.0 s held, 0.5 s out) halfway through its fade-in,
// the right half through one in its hold.
void DrawFxTransition();
void FinishFxTransition();

}  // namespace renderscene
