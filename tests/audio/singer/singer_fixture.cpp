/*
 * Prepares an audio system for the singer tests and supplies the signals and measurements they
 * use. WithSinger must come first, since it registers the plug-ins and decoders that voices built
 * in its callback depend on. Inside that callback a test can fill a handle table, install a
 * recording master voice and then step the mixer one block at a time. Registry and mastering
 * changes are made under the system lock. Tone and PeakFrequency are plain arithmetic and need no
 * system.
 */
#include "singer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/engine/Compressor1.h"
#include "audio/engine/Decoder.h"
#include "audio/engine/Delay.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/PacketPlayer.h"
#include "audio/engine/Pause.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/ReverbModel1.h"
#include "audio/engine/Route.h"
#include "audio/engine/Send.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/TimeStretch.h"

namespace singertest {

using namespace qz::audio::core;

void WithSinger(const std::function<void(System*, enginetest::TestAllocator&)>& body) {
    effectstest::WithEffects([&](System* system, enginetest::TestAllocator& allocator) {
        system->Lock();
        PlugInRegistry* registry = system->GetPlugInRegistry();
        registry->RegisterPlugInRunTime(Compressor1::GetPlugInDescRunTime());
        registry->RegisterPlugInRunTime(ReverbModel1::GetPlugInDescRunTime());
        registry->RegisterPlugInRunTime(TimeStretch::GetPlugInDescRunTime());
        registry->RegisterPlugInRunTime(PacketPlayer::GetPlugInDescRunTime());
        DecoderRegistry* decoders = system->GetDecoderRegistry();
        decoders->RegisterDecoder(Pcm16LittleDec::GetDecoderDesc());
        decoders->RegisterDecoder(PcmFloatNativeDec::GetDecoderDesc());
        // The lock is released before the body runs, because helpers called from there, such as
        // HandleTable, take it themselves.
        system->Unlock();
        body(system, allocator);
    });
}

// The result is indexed by handle type, not by the order of the entries. Handle types without an
// entry stay null, so check a slot before using it.
std::vector<PlugInDescRunTime*> HandleTable(System* system) {
    struct Entry {
        eAuQzacPluginHandleTypes index;
        PlugInDescRunTime* (*accessor)();
    };
    const Entry entries[] = {
        {kAuPlugInSubMix, &SubMix::GetPlugInDescRunTime},
        {kAuPlugInSend, &Send::GetPlugInDescRunTime},
        {kAuPlugInPacketPlayer, &PacketPlayer::GetPlugInDescRunTime},
        {kAuPlugInRechannel, &Rechannel::GetPlugInDescRunTime},
        {kAuPlugInResample, &Resample::GetPlugInDescRunTime},
        {kAuPlugInPause, &Pause::GetPlugInDescRunTime},
        {kAuPlugInTimeStretch, &TimeStretch::GetPlugInDescRunTime},
        {kAuPlugInLowShelfIir2, &LowShelfIir2::GetPlugInDescRunTime},
        {kAuPlugInHighShelfIir2, &HighShelfIir2::GetPlugInDescRunTime},
        {kAuPlugInCompressor1, &Compressor1::GetPlugInDescRunTime},
        {kAuPlugInRoute, &Route::GetPlugInDescRunTime},
        {kAuPlugInDelay, &Delay::GetPlugInDescRunTime},
        {kAuPlugInReverbModel1, &ReverbModel1::GetPlugInDescRunTime},
    };
    std::vector<PlugInDescRunTime*> handles(kAuPlugInHandleCount, nullptr);
    system->Lock();
    for (const Entry& entry : entries) {
        // The table keeps what the registry returns. Under WithSinger, four of these descriptors
        // (TimeStretch, PacketPlayer, Compressor1 and ReverbModel1) have been registered already
        // and are passed in again here.
        handles[entry.index] = system->GetPlugInRegistry()->RegisterPlugInRunTime(entry.accessor());
    }
    system->Unlock();
    return handles;
}

// The capture plug-in is given the address of this object's log, so the object must stay where it
// is while the voice can run. If the voice can't be built, the function returns false and leaves
// the mastering sub-mix alone.
bool RecordingMaster::Create(System* system) {
    voice =
        graphtest::BuildVoice(system, 255,
                              {{SubMix::GetPlugInDescRunTime(), 1, {Param::FromPointer("Master")}},
                               {graphtest::CaptureDesc(), 1, graphtest::Pointer(&log)}});
    if (voice == nullptr) {
        return false;
    }
    system->Lock();
    // Index 0 is the SubMix because it is listed first above; reordering the list would make the
    // recorder the mastering target.
    system->SetMasteringSubMix(voice->GetPlugIn(0));
    system->Unlock();
    graphtest::Pass(system);
    return true;
}

void RunBlock(System* system, Mixer& mixer) {
    // The pass goes first so that commands queued by the test are handled before the block is
    // mixed.
    graphtest::Pass(system);
    graphtest::MixBlock(mixer, system);
}

std::vector<float> Tone(size_t count, float hertz, float rate, float amplitude) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        // The phase is worked out afresh from the index in double precision, so rounding doesn't
        // build up over long tones. At 8000 Hz and a rate of 32000, sample 1 is sin(pi / 2) times
        // the amplitude, the first peak.
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz *
                                                             static_cast<double>(i) / rate));
    }
    return samples;
}

float PeakFrequency(const std::vector<float>& samples, float rate, float low, float high,
                    float step) {
    float best = low;
    // Below any real power, so the first candidate is accepted even for silence or no samples, and
    // the result is then low. Later candidates must be strictly stronger, so ties keep the lower
    // frequency.
    double bestPower = -1.0;
    // The step must be positive or the scan never ends. Each candidate costs a full pass over the
    // samples: 400 to 480 Hz in steps of 0.25 takes 321 passes.
    for (float f = low; f <= high; f += step) {
        const double w = 2.0 * std::numbers::pi * f / rate;
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0.0;
        double s2 = 0.0;
        for (float x : samples) {
            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Gives the squared magnitude at f from the last two states alone, without complex
        // numbers. It isn't divided by the sample count, so it serves only to compare candidates
        // over the same samples.
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace singertest
