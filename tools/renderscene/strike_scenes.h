#pragma once

// Scenes of the combo strike, the character glitter, the spotlight stars
// and the disco ball's glints.

namespace renderscene {

// Kit in her bind pose 0.2 s after a combo strike: her white after-images
// growing out of her and the avatar-colour wash (white without an avatar).
void DrawFxStrike();
// Kit in her bind pose with the glitter streaks over her top.
void DrawFxGlitter();
void FinishFxDancer();
// Two spotlight stars on a dark floor, their dancers on target: the left
// in mode 0, the right in mode 2 with its ring of avatar pictures.
void DrawFxSpot();
void FinishFxSpot();
// The disco ball's forty glints around a grey stand-in for the ball.
void DrawFxDisco();
void FinishFxDisco();

}  // namespace renderscene
