#pragma once

// The save layer's singletons live in a machine's arena. When the machine
// ends they are forgotten with it, so the next machine (tests boot many)
// makes its own.

namespace MemCard {

// Called by every singleton's first construction.
void TieSaveLayerToMachine();

}  // namespace MemCard
