#pragma once

// The demo disc's eleven roster characters side by side in their bind
// poses, each in its outfit's colours and built with its body row (body
// shape and the three scales of content/data/char/bodyshapes.txt).

namespace renderscene {

void DrawRosterLineup();
void FinishRosterLineup();

}  // namespace renderscene
