#pragma once

// Textured quads of the shell's screens, queued as deferred elements, and the
// "Home Button menu not available" icon drawn with one of them: the Home
// Button host's icon texture, 56 units wide (42 on a 16:9 television, whose
// pixels are wider) and 56 x H / 480 high, centred on the host's icon
// position, on draw layer 24. The wrist-strap notice and the application's
// notice each run their own fade timeline around it.

#include <cstdint>

// Queues one textured quad (the renderer's coloured, textured element) from
// (x0, y0) to (x1, y1) in the current projection with texture coordinates
// 0-1 over it, the current draw state and texture, and a white colour of the
// given alpha byte.
void QueueTexturedQuad(float x0, float y0, float x1, float y1, uint8_t alpha);

// Queues the icon with alpha 0.0-1.0 when the graphics manager is ready for a
// frame; nothing without the Home Button host or its icon.
void QueueHomeButtonDisabledIcon(float alpha);

// The alpha byte of an alpha 0.0-1.0: the truncation of 255 x alpha, clamped.
uint8_t AlphaByte(float alpha);
