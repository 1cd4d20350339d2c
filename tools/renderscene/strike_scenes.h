#pragma once

// Scenes of the combo strike and the character glitter: Kit in her bind pose
// facing the camera in front of a dark backdrop, with her glitter and strike
// linked the way the character effects link them.

namespace renderscene {

// 0.2 s after a combo strike: her white after-images growing out of her and
// the avatar-colour wash (white without an avatar, so only the after-images
// show).
void DrawFxStrike();
// The glitter streaks over her top: four-pointed stars where the glitter
// parts of her outfit sparkle.
void DrawFxGlitter();
void FinishStrikeScene();

}  // namespace renderscene
