#pragma once

// Scenes of the stage effects: the spotlight stars and the disco ball's
// glints.

namespace renderscene {

// Two spotlight stars on a dark floor, their dancers on target: the left
// in mode 0, the right in mode 2 with its ring of avatar pictures.
void DrawFxSpot();
void FinishFxSpot();
// The disco ball's forty glints around a grey stand-in for the ball.
void DrawFxDisco();
// One token of the token particles at age 12 (left) and one at age 90
// (right), over the stage's floor.
void DrawFxTokens();
void FinishFxTokens();
void FinishFxDisco();

}  // namespace renderscene
