#include "audio/engine/HardwareLayerSeam.h"

#include "audio/engine/WiiHal.h"

namespace qz::audio::core {

bool CreateHardwareVoiceLayer(System* /*system*/) {
    return WiiHal::CreateInstance() != nullptr;
}

void ReleaseHardwareVoiceLayer(System* /*system*/) {
    if (WiiHal::spInstance != nullptr) {
        WiiHal::spInstance->Release();
    }
}

}  // namespace qz::audio::core
