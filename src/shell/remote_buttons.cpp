/*
 * Reads held buttons from the pad cache and treats an uninitialised cache, an empty channel and a
 * remote in error alike, as no answer.
 */
#include "shell/remote_buttons.h"

#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "rvl/wpad.h"

bool RemoteHeldButtons(const cPadCache* cache, int32_t channel, uint32_t* held) {
    if (cache == nullptr || !cache->isInitialised()) {
        return false;
    }
    const cNWiiPadDevice* remote = cache->remote(channel);
    if (remote == nullptr) {
        return false;
    }
    const KPADStatus& status = remote->status();
    // On false, held is left unwritten, so callers set it beforehand.
    if (status.devType == WPAD_DEVICE_NONE || status.wpadError != WPAD_RESULT_OK) {
        return false;
    }
    *held = status.hold;
    return true;
}

uint32_t FirstRemoteHolding(const cPadCache* cache, uint32_t mask) {
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        uint32_t held = 0;
        if (RemoteHeldButtons(cache, channel, &held) && (held & mask) != 0) {
            // Returns all held buttons, not just the masked ones: mask 0x0800 with 0x0900 held
            // gives 0x0900.
            return held;
        }
    }
    return 0;
}
