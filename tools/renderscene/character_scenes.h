#pragma once

// Scenes of the skinned characters: the demo disc's figure in its bind pose.

namespace renderscene {

void DrawKitBindPose();
// Releases what the Kit scene built on the machine that is ending.
void FinishKitBindPose();

}  // namespace renderscene
