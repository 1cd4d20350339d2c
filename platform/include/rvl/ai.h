#pragma once

// The console's audio interface: the DMA that takes the DSP's output to the
// speakers. The game starts it once before the DSP mixer and resets it when the
// engine shuts down. The host interface runs at 32,000 Hz only and feeds the
// host audio output (see host/audio.h).

#include "rvl/types.h"

// Starts the audio interface. `stack` is accepted for the console's sake (the
// game passes null) and not used. Starts the host's audio frames when they are
// not running yet.
void AIInit(void* stack);
// Resets the audio interface. The host keeps its output running (silent while
// the DSP mixer is stopped) so that the recorded audio covers the whole run.
void AIReset();
