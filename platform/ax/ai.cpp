// The audio interface: the host output runs at 32 kHz from the first start
// to the end of the run.

#include "rvl/ai.h"
#include "ax/audio_frames.h"
#include "host/machine.h"

void AIInit(void* /*stack*/) {
    host::Tick();
    host::ax::StartAudioFrames();
}

void AIReset() {
    host::Tick();
}
