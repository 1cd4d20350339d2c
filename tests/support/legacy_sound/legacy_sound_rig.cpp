#include "support/legacy_sound/legacy_sound_rig.h"

#include <atomic>

#include "audio/engine/Voice.h"
#include "audio/legacy/Aur9Library.h"
#include "graph_fixture.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace support {

namespace ac = qz::audio::core;

int InitLegacyLibrary(ac::System* system) {
    std::atomic<bool> done{false};
    auto helper = CreateTestThread(15, [&] {
        while (!done.load()) {
            graphtest::Pass(system);
            OSSleepMilliseconds(1);
        }
    });
    const int result = Aur9::System::Init(nullptr);
    done.store(true);
    OSJoinThread(&helper->thread, nullptr);
    return result;
}

LegacySoundRig::LegacySoundRig(ac::System* system) : mSystem(system) {
    mInitResult = InitLegacyLibrary(system);
    ac::Voice* voice = Aur9::System::GetServiceVoice();
    if (mInitResult == 0 && voice != nullptr) {
        mHost = static_cast<ac::Aur9Service*>(voice->GetPlugIn(0));
    }
}

LegacySoundRig::~LegacySoundRig() {
    Aur9::System::Restore();
    graphtest::Pass(mSystem);
}

void LegacySoundRig::Serve(int blocks) {
    for (int b = 0; b < blocks && mHost != nullptr; ++b) {
        ac::Aur9Service::QzacTimerClient(mHost, 0.0f);
        for (int c = 0; c < 6; ++c) {
            const float* area = mHost->mpOutputs[c];
            mRecorded[c].insert(mRecorded[c].end(), area, area + ac::kBlockSamples);
        }
    }
}

void LegacySoundRig::ClearRecordings() {
    for (std::vector<float>& channel : mRecorded) {
        channel.clear();
    }
}

}  // namespace support
