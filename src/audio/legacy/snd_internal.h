/*
 * Gives shared access to the engine system and the channel table: SndChannel checks nothing, so
 * SndValidChannel must pass an index first.
 */
#pragma once

// Small helpers the library's sources share.

#include "audio/engine/System.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_system.h"

inline qz::audio::core::System* SndEngine() {
    return qz::audio::core::System::spInstance;
}

inline bool SndValidChannel(int index) {
    return sndgs.channels != nullptr && index >= 0 && index < sndgs.activeChannels;
}

inline CHANPUB* SndChannel(int index) {
    return &sndgs.channels[index];
}
