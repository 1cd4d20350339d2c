#pragma once

// The legacy sound library started on a hand-run engine: Aur9::System::Init
// runs against a helper thread that performs command passes only while Init
// waits for one; afterwards the test serves the library block by block
// through its host plug-in and reads the host's six output areas.

#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/Aur9Service.h"

namespace support {

class LegacySoundRig {
public:
    // Starts the library on `system` (a graph fixture's System at 32 kHz).
    explicit LegacySoundRig(qz::audio::core::System* system);
    ~LegacySoundRig();
    LegacySoundRig(const LegacySoundRig&) = delete;
    LegacySoundRig& operator=(const LegacySoundRig&) = delete;

    bool Started() const { return mHost != nullptr; }
    int InitResult() const { return mInitResult; }

    // One engine block of the library per call, as the audio thread's timer
    // runs it; each block's six library channels are appended to the
    // recordings.
    void Serve(int blocks);
    // Everything library channel `channel` produced so far.
    const std::vector<float>& Recorded(int channel) const { return mRecorded[channel]; }
    void ClearRecordings();

    qz::audio::core::Aur9Service* Host() const { return mHost; }

private:
    qz::audio::core::System* mSystem;
    qz::audio::core::Aur9Service* mHost = nullptr;
    int mInitResult = 0;
    std::vector<float> mRecorded[6];
};

// Aur9::System::Init with passes run by a helper thread while it waits.
int InitLegacyLibrary(qz::audio::core::System* system);

}  // namespace support
