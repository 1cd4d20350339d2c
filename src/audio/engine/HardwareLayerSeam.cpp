#include "audio/engine/HardwareLayerSeam.h"

namespace qz::audio::core {

bool CreateHardwareVoiceLayer(System* /*system*/) {
    return true;
}

void ReleaseHardwareVoiceLayer(System* /*system*/) {}

}  // namespace qz::audio::core
