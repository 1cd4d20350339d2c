// The console settings calls, answered from the host's settings.

#include "rvl/sc.h"

#include "host/machine.h"
#include "host/settings.h"

namespace {

// A settings call is a scheduling point like any platform call; the host
// program may also read the settings before a machine runs.
const host::settings::ConsoleSettings& Settings() {
    if (host::IsRunning()) {
        host::Tick();
    }
    return host::settings::Get();
}

}  // namespace

uint8_t SCGetLanguage() { return Settings().language; }
uint8_t SCGetAspectRatio() { return Settings().aspectRatio; }
uint8_t SCGetProgressiveMode() { return Settings().progressiveMode; }
uint8_t SCGetSoundMode() { return Settings().soundMode; }
