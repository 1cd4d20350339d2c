#pragma once

// Scenes of particles and pictogram text: a static fountain with motion
// blur, a dynamic emitter's trail behind a moving source, and the continue
// prompt's line with its picture.

namespace renderscene {

void DrawParticlesStatic();
void DrawParticlesTrail();
void FinishParticlesTrail();
void DrawPictoText();
void FinishPictoText();

}  // namespace renderscene
