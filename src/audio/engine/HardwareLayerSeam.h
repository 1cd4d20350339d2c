#pragma once

// The System's link to the hardware voice layer (WiiHal), which owns the
// DSP's voices and the effect returns.

namespace qz::audio::core {

class System;

// False when the layer cannot be built (the System then fails to create).
bool CreateHardwareVoiceLayer(System* system);
// Releases the layer when one exists.
void ReleaseHardwareVoiceLayer(System* system);

}  // namespace qz::audio::core
