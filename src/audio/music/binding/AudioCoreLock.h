#pragma once

// A scoped hold on the audio System's lock. The music engine's calls arrive
// with the engine lock held and take this one inside it, never the other way
// round; the audio thread's timer pass holds this one and only tries the
// engine lock.

#include "audio/engine/System.h"

namespace Mndr {

class AudioCoreLock {
public:
    AudioCoreLock() = default;
    ~AudioCoreLock() {
        if (mpSystem != nullptr) {
            mpSystem->Unlock();
        }
    }
    AudioCoreLock(const AudioCoreLock&) = delete;
    AudioCoreLock& operator=(const AudioCoreLock&) = delete;

    // Takes the System instance's lock unless this holder has it already;
    // null without a System.
    qz::audio::core::System* Lock() {
        if (mpSystem == nullptr) {
            mpSystem = qz::audio::core::System::spInstance;
            if (mpSystem != nullptr) {
                mpSystem->Lock();
            }
        }
        return mpSystem;
    }

private:
    qz::audio::core::System* mpSystem = nullptr;
};

}  // namespace Mndr
