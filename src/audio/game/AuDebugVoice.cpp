/*
 * Releases a held voice under its system's lock, then forgets it, so a repeated Release does
 * nothing.
 */
#include "audio/game/AuDebugVoice.h"

#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

void AuDebugVoice::Release() {
    if (mpVoice != nullptr) {
        qz::audio::core::System* system = mpVoice->mpSystem;
        system->Lock();
        mpVoice->Release();
        system->Unlock();
        mpVoice = nullptr;
    }
    mInitialised = false;
}
