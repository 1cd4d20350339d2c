#pragma once

// Resets the graphics pipeline of the single graphics manager (aborts the
// current frame, re-initialises GX on its FIFO and restores the renderer's
// settings). Defined by the renderer; the frame synchroniser calls it after a
// hang.
void ResetGX();
