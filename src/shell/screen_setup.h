#pragma once

// The draw state the shell's full-screen messages start from: the default
// draw state with the depth test off, no alpha test (reference 20), the given
// blend field and draw layer.

#include <cstdint>

class cNGCGraphicsMan;

void SetShellScreenDrawState(cNGCGraphicsMan& man, uint32_t blend, uint32_t layer);
