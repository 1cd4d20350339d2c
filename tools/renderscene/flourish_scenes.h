#pragma once

// Scenes of the dancer flourish effects: Kit in her bind pose, standing on
// the stage floor and facing the camera, with her effects stepped by fixed
// updates from fixed seeds.

namespace renderscene {

// On fire for 2.5 s: the steady flames, the head flame, the sparks and the
// halo.
void DrawFxOnFire();
// At the Luminaro level, steady: the turning rays, the avatar sparks, the
// halo with its black mask, and her tint with stars over the screen.
void DrawFxLuminaro();
// A combo charging: the sprites clinging to her body.
void DrawFxCharge();
// A failed combo 1.0 s into the fall: the sprites and their trails.
void DrawFxChargeFalling();
// The halo alone: a red glow rising three quarters up her silhouette with
// the flames' mask.
void DrawFxHalo();
void FinishFlourishScene();

}  // namespace renderscene
