#pragma once

// Scenes of the skinned characters: the demo disc's figure in its bind pose
// and posed by two blended dance clips of the demo disc's girl bank.

namespace renderscene {

void DrawKitBindPose();
void DrawKitDancePose();
// Releases what either Kit scene built on the machine that is ending.
void FinishKitBindPose();

}  // namespace renderscene
