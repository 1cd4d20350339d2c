/*
 * Runs the engine's commands under their lock, then asks the player for samples until the block is
 * full, handing each pull to the sink. The mix clock moves on by a full block even when the player
 * ran dry.
 */
#include "player_pull.h"

#include <algorithm>

namespace samplewriter {

using namespace qz::audio::core;

u32 PullPlayerBlock(System* system, SndPlayer1* player, Mixer* mixer,
                    const std::function<void(const Mixer&, u32)>& sink) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    system->ExecuteCommandsUnlock();
    MixerExecuteParams params;
    params.mOutputRate = system->mSampleRate;
    params.mBlockTime = system->mMixTime;
    mixer->mpParams = &params;
    const double rate = system->mSampleRate > 0.0f ? system->mSampleRate : 32000.0;
    u32 produced = 0;
    while (produced < kBlockSamples) {
        // Later pulls start inside the block: after 100 samples at 32,000 Hz, 3.125 ms past
        // mMixTime.
        mixer->mBlockTime = system->mMixTime + produced / rate;
        mixer->mPitchFactor = 1.0f;
        SndPlayer1::PreProcess(player, mixer, true, static_cast<int>(kBlockSamples - produced));
        if (SndPlayer1::Process(player, mixer, true) != kBufferAvailable ||
            mixer->mSampleCount == 0) {
            break;
        }
        const u32 n = std::min(mixer->mSampleCount, kBlockSamples - produced);
        if (sink) {
            sink(*mixer, n);
        }
        produced += n;
    }
    // The parameters live on this stack frame, so the mixer must not keep the pointer.
    mixer->mpParams = nullptr;
    system->mMixTime += kBlockSamples / rate;
    return produced;
}

}  // namespace samplewriter
