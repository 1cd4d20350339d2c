// Panning onto the five main speakers and the low-frequency output, and the
// thin platform layer that hands the library's channels to its mixer, one
// mixer voice per channel.

#include <algorithm>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/System.h"
#include "audio/legacy/SndPacketPlayer.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_numeric.h"
#include "audio/legacy/snd_system.h"

namespace ac = qz::audio::core;

namespace {

constexpr int kMainSpeakersMax = 5;
constexpr int kOutputs = 6;
// Comes right after main speakers 0 to 4, so a larger speaker maximum would run into it.
constexpr int kLowFrequencyOutput = 5;
constexpr float kPi = 3.14159265358979f;

// Degrees in ascending order. The table builder relies on that order when it looks for the two
// neighbours of an angle.
float gSpeakerPositions[kMainSpeakersMax] = {};
int gSpeakerCount = 0;
// One run of 256 bytes per speaker, indexed within the run by the high byte of the azimuth; each
// byte is a gain from 0 to 255.
uint8_t* sndaztospkr = nullptr;
// Per channel, the panning gain of each output.
float* snddrv = nullptr;

// The option is clamped, so a setting of zero still gives one speaker and never an empty table.
int SpeakerCount() {
    return std::clamp<int>(sndgs.current.mainSpeakers, 1, kMainSpeakersMax);
}

// Zero means that the rate is unknown; callers must test for it before dividing.
int EngineRate() {
    ac::System* system = ac::System::spInstance;
    return system != nullptr ? ac::FToI::Round(system->mSampleRate) : 0;
}

// The row points at one azimuth's column, so the same azimuth for the next speaker lies 256 bytes
// on. Just the two named speakers are written; the caller clears the rest first.
void PanPair(int a, float positionA, int b, float positionB, float x, uint8_t* row) {
    float gainA = 0.0f;
    float gainB = 0.0f;
    SNDI_equalpower(positionA, positionB, x, &gainA, &gainB);
    row[a * 256] = static_cast<uint8_t>(std::clamp(SNDI_ftoiround(255.0f * gainA), 0, 255));
    row[b * 256] = static_cast<uint8_t>(std::clamp(SNDI_ftoiround(255.0f * gainB), 0, 255));
}

// Runs the body on each voice of a sound, passing the voice's channel and its place in the list.
// An invalid master does nothing.
template <class Body>
void ForEachVoiceChannel(int master, Body body) {
    if (!SndValidChannel(master)) {
        return;
    }
    // The master's list, up to its first free entry.
    const CHANPUB& record = *SndChannel(master);
    for (int k = 0; k < 6; ++k) {
        const int index = record.channelList[k];
        if (!SndValidChannel(index)) {
            break;
        }
        body(index, k);
    }
}

}  // namespace

// Sweeps a quarter circle between the two positions: at a, the angle is 90 degrees and gainA is 1;
// at b it is 0 and gainB is 1. Halfway both are about 0.707, so the squares always sum to about 1.
// Equal positions would divide by zero and give everything to b instead.
void SNDI_equalpower(float a, float b, float x, float* gainA, float* gainB) {
    const float toRadians = kPi / 180.0f;
    const float ra = a * toRadians;
    const float rb = b * toRadians;
    const float rx = x * toRadians;
    const float t = ra == rb ? 0.0f : (rx - rb) / (ra - rb) * (kPi / 2.0f);
    *gainA = SNDI_sin(t);
    *gainB = SNDI_cos(t);
}

void SNDI_spkrconfig() {
    static constexpr float kPositions[kMainSpeakersMax] = {0.0f, 45.0f, 135.0f, 225.0f, 315.0f};
    std::copy(std::begin(kPositions), std::end(kPositions), gSpeakerPositions);
    std::memset(sndgs.defaultAzimuths, 0, sizeof(sndgs.defaultAzimuths));
    // These are 16-bit azimuths: 0xE000 is 315 degrees, 0x2000 is 45, 0xA000 is 225 and 0x6000 is
    // 135. The row is the channel count minus one; rows not filled below stay zero from the
    // memset.
    const uint16_t two[2] = {0xE000, 0x2000};
    const uint16_t four[4] = {0xE000, 0x2000, 0xA000, 0x6000};
    const uint16_t six[6] = {0xE000, 0, 0x2000, 0xA000, 0x6000, 0};
    std::copy(std::begin(two), std::end(two), sndgs.defaultAzimuths[1]);
    std::copy(std::begin(four), std::end(four), sndgs.defaultAzimuths[3]);
    std::copy(std::begin(six), std::end(six), sndgs.defaultAzimuths[5]);
}

// Needs the positions from SNDI_spkrconfig, so that must run first. It does not release an earlier
// table, so SNDI_freespkrtable belongs between two calls.
int SNDI_precalcaztospkrvol() {
    ac::System* system = ac::System::spInstance;
    if (system == nullptr) {
        return kSndErrNoMemory;
    }
    const int speakers = SpeakerCount();
    system->Lock();
    sndaztospkr = static_cast<uint8_t*>(
        system->Alloc(static_cast<ac::u32>(speakers * 256), "Azimuth to Spkr Table", 16));
    system->Unlock();
    if (sndaztospkr == nullptr) {
        return kSndErrNoMemory;
    }
    gSpeakerCount = speakers;
    const float* position = gSpeakerPositions;
    const int last = speakers - 1;
    for (int a = 0; a < 256; ++a) {
        uint8_t* row = sndaztospkr + a;
        // A lone speaker reads 127 for every azimuth, which SNDI_aztospkrvol turns into 127 / 255,
        // about 0.5.
        if (speakers == 1) {
            row[0] = 127;
            continue;
        }
        for (int s = 0; s < speakers; ++s) {
            row[s * 256] = 0;
        }
        const float angle = static_cast<float>(a * 256) * 360.0f / 65536.0f;
        // The last speaker seen from the other side of zero: 315 becomes -45, so the arc from it
        // to speaker 0 is continuous.
        const float lastWrapped = -(360.0f - position[last]);
        // With position 0 at zero degrees this holds for a = 0 alone, and either pair then gives
        // speaker 0 the full gain.
        if (angle <= position[0]) {
            if (speakers >= 5) {
                PanPair(0, position[0], 1, position[1], angle, row);
            } else {
                PanPair(0, position[0], last, lastWrapped, angle, row);
            }
        } else if (angle >= position[last]) {
            // With five speakers, 337.5 degrees becomes -22.5, halfway between 0 and -45, and both
            // speakers get 180.
            PanPair(0, position[0], last, lastWrapped, -(360.0f - angle), row);
        } else {
            for (int s = 0; s < last; ++s) {
                // An angle exactly on a speaker matches two pairs. Both give that speaker full
                // gain and its neighbour none, so the second write does no harm.
                if (position[s] <= angle && angle <= position[s + 1]) {
                    PanPair(s, position[s], s + 1, position[s + 1], angle, row);
                }
            }
        }
    }
    return 0;
}

void SNDI_freespkrtable() {
    ac::System* system = ac::System::spInstance;
    if (sndaztospkr != nullptr && system != nullptr) {
        system->Lock();
        system->Free(sndaztospkr);
        system->Unlock();
    }
    // Cleared together with the count, so lookups give 0 and a second call frees nothing.
    sndaztospkr = nullptr;
    gSpeakerCount = 0;
}

// The low byte of the azimuth is dropped, so 0x2000 and 0x20FF read the same entry. A missing
// table or unknown speaker gives 0.
int SNDI_speakergain(int speaker, uint16_t azimuth) {
    if (sndaztospkr == nullptr || speaker < 0 || speaker >= gSpeakerCount) {
        return 0;
    }
    return sndaztospkr[speaker * 256 + ((azimuth >> 8) & 255)];
}

// All six entries are written: unused speakers and the low-frequency output get 0.
void SNDI_aztospkrvol(uint16_t azimuth, float gains[6]) {
    for (int o = 0; o < kOutputs; ++o) {
        gains[o] = 0.0f;
    }
    for (int s = 0; s < gSpeakerCount; ++s) {
        gains[s] = static_cast<float>(SNDI_speakergain(s, azimuth)) / 255.0f;
    }
    gains[kLowFrequencyOutput] = 0.0f;
}

namespace Aur9::Hal {

void SetVolInternal(int channel) {
    if (!SndValidChannel(channel) || snddrv == nullptr) {
        return;
    }
    const CHANPUB& record = *SndChannel(channel);
    // A dry level of 127 leaves the computed volume as it is. The stored panning gains are
    // multiplied in per output below.
    const float gain = record.computedVolume * static_cast<float>(record.dryLevel) / 127.0f;
    const float* pan = snddrv + channel * kOutputs;
    const int outputs = std::min<int>(gTotalOutputChannels, kOutputs);
    for (int o = 0; o < outputs; ++o) {
        SNDMIX_setdrygain(channel, o, gain * pan[o]);
    }
}

// The wet gains contain the computed volume as well, so a volume change must refresh each bus
// along with the dry outputs.
void SetVol(int channel) {
    SetVolInternal(channel);
    for (int bus = 0; bus < gMaxFxBuses; ++bus) {
        SNDPLATFORM_setfxlevel(channel, bus);
    }
}

// Stores the new gains in snddrv, where later volume changes reuse them, then sends the products
// on through SetVol.
void SetPan(int channel) {
    if (!SndValidChannel(channel) || snddrv == nullptr) {
        return;
    }
    float* pan = snddrv + channel * kOutputs;
    // A low-frequency channel ignores its azimuth and goes to that one output.
    if (SndChannel(channel)->lowFrequency) {
        for (int o = 0; o < kOutputs; ++o) {
            pan[o] = 0.0f;
        }
        pan[kLowFrequencyOutput] = 1.0f;
    } else {
        SNDI_aztospkrvol(SndChannel(channel)->azimuth, pan);
    }
    SetVol(channel);
}

}  // namespace Aur9::Hal

// The pointer reaches into snddrv and dies with SNDPLATFORM_restore. Six gains follow it.
const float* SNDPLATFORM_pangains(int channel) {
    if (!SndValidChannel(channel) || snddrv == nullptr) {
        return nullptr;
    }
    return snddrv + channel * kOutputs;
}

// The array is sized by sndgs.activeChannels, so the options must be settled before this call.
// With no channels it still asks for 4 bytes rather than none.
int SNDPLATFORM_init() {
    ac::System* system = ac::System::spInstance;
    if (system == nullptr) {
        return kSndErrNoMemory;
    }
    const size_t bytes = sizeof(float) * kOutputs * static_cast<size_t>(sndgs.activeChannels);
    system->Lock();
    snddrv = static_cast<float*>(
        system->Alloc(static_cast<ac::u32>(bytes > 0 ? bytes : 4), "Platform voices", 16));
    system->Unlock();
    if (snddrv == nullptr) {
        return kSndErrNoMemory;
    }
    std::memset(snddrv, 0, bytes);
    return 0;
}

void SNDPLATFORM_restore() {
    ac::System* system = ac::System::spInstance;
    if (snddrv != nullptr && system != nullptr) {
        system->Lock();
        system->Free(snddrv);
        system->Unlock();
    }
    snddrv = nullptr;
}

void SNDPLATFORM_outputset() {
    MIX_setquality(sndgs.current.mixerQuality);
    if (sndgs.initialised) {
        // Other option changes take effect at the next start.
        const uint8_t quality = sndgs.current.mixerQuality;
        // While running, the saved options replace the new ones; the quality is set aside first
        // because this copy would overwrite it.
        sndgs.current = sndgs.saved;
        sndgs.current.mixerQuality = quality;
    }
}

void SNDPLATFORM_setfxlevel(int channel, int bus) {
    if (!SndValidChannel(channel) || bus < 0 || bus >= gMaxFxBuses) {
        return;
    }
    const CHANPUB& record = *SndChannel(channel);
    SNDMIX_setwetgain(channel, bus, record.computedVolume * record.wetLevels[bus]);
}

void SNDPLATFORM_setpitch(int master) {
    if (!SndValidChannel(master)) {
        return;
    }
    const CHANPUB& record = *SndChannel(master);
    const int rate = EngineRate();
    uint64_t ratio = 0x10000;
    if (rate > 0) {
        // The result is 16.16 fixed point: 24000 played at 48000 with pitch 4096 gives 0x8000,
        // half speed. The 64-bit type leaves room for the product before the shift drops the
        // pitch's 12 fraction bits.
        ratio = ((static_cast<uint64_t>(record.sampleRate) << 16) / static_cast<uint64_t>(rate) *
                 record.pitch) >>
                12;
    }
    // The mixer limits the pitch to 4.0; a product beyond the int range is
    // far above that.
    const int pitch = static_cast<int>(std::min<uint64_t>(ratio, 0x7FFFFFFF));
    ForEachVoiceChannel(master, [pitch](int c, int) { MIX_setpitch(c, pitch); });
}

void SNDPLATFORM_timemult(int master, int multiplier) {
    ForEachVoiceChannel(master, [multiplier](int c, int) { MIX_settimemult(c, multiplier); });
}

void SNDPLATFORM_lowpass(int master, int cutoff) {
    const int rate = EngineRate();
    // The mixer gets the cutoff as a fraction of half the output rate: 12000 at 48000 gives 0.5.
    // An unknown rate gives 1.0. The high-pass cutoff, by contrast, is passed on unscaled.
    const float k =
        rate > 0 ? static_cast<float>(cutoff) / (0.5f * static_cast<float>(rate)) : 1.0f;
    ForEachVoiceChannel(master, [k](int c, int) { MIX_setlowpass(c, k); });
}

void SNDPLATFORM_highpass(int master, int cutoff) {
    ForEachVoiceChannel(master, [cutoff](int c, int) { MIX_sethighpass(c, cutoff); });
}

// Prepares each voice, applies the settings, and starts the voices last in a pass of their own, so
// none begins before all are set up. Null attributes mean no stretch maps and a start byte of 0.
int SNDPLATFORM_packetplay(int master, int timeMultiplier, int lowpass, int highpass,
                           const SNDSAMPLEATTR* attributes) {
    if (!SndValidChannel(master)) {
        return kSndErrNoSuchChannel;
    }
    const CHANPUB& record = *SndChannel(master);
    ForEachVoiceChannel(master, [&](int c, int k) {
        const uint8_t* map = attributes != nullptr ? attributes->stretchMaps[k] : nullptr;
        const int mapBytes = attributes != nullptr ? attributes->stretchMapBytes[k] : 0;
        const int start = attributes != nullptr ? attributes->startByte : 0;
        MIX_playinit(c, record.codec, kMixPlayPacket, nullptr, 0, nullptr, 0, map, mapBytes,
                     record.channelCount, 0, -1, -1, start, k);
        // Besides the panning this sends the dry and wet gains, so it follows MIX_playinit for the
        // voice.
        Aur9::Hal::SetPan(c);
    });
    SNDPLATFORM_setpitch(master);
    SNDPLATFORM_timemult(master, timeMultiplier);
    SNDPLATFORM_lowpass(master, lowpass);
    SNDPLATFORM_highpass(master, highpass);
    ForEachVoiceChannel(master, [](int c, int) { MIX_play(c); });
    return 0;
}

void SNDPLATFORM_stop(int master) {
    // All voices are stopped before the first is freed.
    ForEachVoiceChannel(master, [](int c, int) { MIX_stop(c); });
    ForEachVoiceChannel(master, [](int c, int) { SNDVOICEI_free(c); });
}

// A negative master marks a channel that is its own master. An invalid channel is returned
// unchanged.
int SNDDRV_getmastervoice(int channel) {
    if (!SndValidChannel(channel)) {
        return channel;
    }
    const CHANPUB& record = *SndChannel(channel);
    return record.master < 0 ? channel : record.master;
}

// Gives the place in the master's list. Zero also stands for an invalid channel or one not found,
// so it does not prove a channel is first.
int SNDDRV_getsamplechan(int channel) {
    if (!SndValidChannel(channel)) {
        return 0;
    }
    const CHANPUB& record = *SndChannel(channel);
    if (record.master < 0) {
        return 0;
    }
    const CHANPUB& master = *SndChannel(record.master);
    for (int k = 1; k < 6; ++k) {
        if (master.channelList[k] == channel) {
            return k;
        }
    }
    return 0;
}
