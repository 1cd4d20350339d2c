// The AIFF and WAVE players: header parsing, the packet feed from memory,
// the release that refills, and the settings. PCM is decoded into four
// 4096-byte buffers, one packet each, channels de-interleaved.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/legacy/pcm/int_pcm_decoders.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_file_players.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_numeric.h"

namespace Aur9 {

namespace pcmplayer {
namespace {

namespace ac = qz::audio::core;

// The row is the channel count minus one and the column is the channel. Each entry is the high
// byte of a 16-bit azimuth whose full range of 65536 is one turn: 224 becomes 224 * 256 = 57344,
// which is 315 degrees, and 32 becomes 45 degrees.
constexpr uint8_t kAzimuthSpacings[6][6] = {
    {0, 1, 1, 1, 1, 1},       {224, 32, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
    {224, 32, 160, 96, 1, 1}, {1, 1, 1, 1, 1, 1},    {224, 0, 32, 160, 96, 0},
};

// One block size serves each decoder type, so a type added to the switch must fit in
// sizeof(CSign24IntDecS16); placement new does not check it. The object sits in engine memory,
// which is why FreeState runs the destructor by hand and then frees the block. Returns null when
// the allocation fails.
Snd::CShortDestDecoder* NewDecoder(int bytesPerSample, bool bigEndian) {
    void* block = SndEngine()->Alloc(sizeof(Snd::CSign24IntDecS16), "Player Sample Decoder", 16);
    if (block == nullptr) {
        return nullptr;
    }
    switch (bytesPerSample) {
        case 1:
            // A single byte has no byte order, so here the flag picks the sign convention instead:
            // AIFF stores 8-bit samples signed, WAVE stores them unsigned.
            return bigEndian
                       ? static_cast<Snd::CShortDestDecoder*>(new (block) Snd::CSign8IntDecS16)
                       : new (block) Snd::CUnSign8IntDecS16;
        case 2:
            return bigEndian
                       ? static_cast<Snd::CShortDestDecoder*>(new (block) Snd::CSign16BigIntDecS16)
                       : new (block) Snd::CSign16IntDecS16;
        // Any width other than 1 or 2 is decoded as 24-bit, so the header parser has to keep other
        // widths out.
        default:
            return bigEndian
                       ? static_cast<Snd::CShortDestDecoder*>(new (block) Snd::CSign24bIntDecS16)
                       : new (block) Snd::CSign24IntDecS16;
    }
}

// Maps 0.0 to 1.0 onto 0 to 127. The clamp comes after the scaling, so 1.5 gives 127 and a
// negative level gives 0.
int Round127(float value) {
    return std::clamp(SNDI_ftoiround(127.0f * value), 0, 127);
}

uint16_t RoundCutoff(float hz) {
    // Clamped before the narrowing cast, since 70000 would otherwise wrap to 4464.
    return static_cast<uint16_t>(std::clamp(SNDI_ftoiround(hz), 0, 65535));
}

// Overlays the caller's settings on options already filled by SNDplaysetdef; with null settings
// those defaults stand. Just the first effects bus is carried here, the others go through SetWet.
void OptionsFromSettings(const PlayerState* settings, SNDPLAYOPTS* options) {
    if (settings == nullptr) {
        return;
    }
    options->volume = static_cast<uint8_t>(Round127(settings->volume));
    // Pitch is fixed point with 12 fraction bits: 1.0 becomes 4096, 0.5 becomes 2048, and the
    // 16-bit limit stops it just below 16.0.
    options->pitchMultiplier =
        static_cast<uint16_t>(std::clamp(SNDI_ftoiround(4096.0f * settings->pitch), 0, 65535));
    options->dryLevel = static_cast<uint8_t>(Round127(settings->dry));
    options->wetLevel =
        static_cast<int8_t>(settings->wet != nullptr ? Round127(settings->wet[0]) : 0);
    options->lowpass = RoundCutoff(settings->lowPass);
    options->highpass = RoundCutoff(settings->highPass);
}

// Decodes the next piece of memory data into buffer k and submits it.
void SubmitFromMemory(PcmFileState* state, int k) {
    const uint32_t bytes = std::min(state->bytesLeft, state->packetBytes);
    const int frameBytes = state->channels * state->bytesPerSample;
    const int frames = static_cast<int>(bytes / static_cast<uint32_t>(frameBytes));
    if (frames <= 0) {
        // Less than one whole frame is left, so nothing can be submitted. Zeroing the count ends
        // the feed and lets OnPacketReleased report the sound as finished.
        state->bytesLeft = 0;
        return;
    }
    int16_t* channels[6] = {};
    SNDPACKET packet;
    // Each channel's run starts on an even byte: 16-bit samples stay aligned.
    const int stride = (kPcmDecodeBufferBytes / state->channels) & ~1;
    // With stereo the stride is 2048 bytes, so the left run starts at 0 and the right at 2048,
    // each with room for 1024 samples. Channel 0 starts at the buffer's own address, which is the
    // address OnPacketReleased looks for.
    for (int c = 0; c < state->channels; ++c) {
        channels[c] = reinterpret_cast<int16_t*>(state->decodeBuffers[k] + c * stride);
        packet.data[c] = channels[c];
    }
    // Feed has to come before Decode, which draws on what was fed. Samples are read from position
    // at each refill rather than copied whole at the start, so that memory must stay valid until
    // bytesLeft reaches zero.
    state->decoder->Feed(state->position, static_cast<int>(bytes), frames);
    state->decoder->Decode(channels, frames);
    // The frame count sits above bit 0, and bit 0 is set once an earlier packet has been accepted.
    // For 1024 frames the first packet carries 2048 and later ones 2049.
    packet.framesWord = static_cast<uint32_t>(frames) << 1 | (state->framesHanded > 0 ? 1u : 0u);
    // Size of one channel's run, two bytes per decoded sample, not of all channels together.
    packet.bytes = static_cast<uint32_t>(frames) * 2;
    ac::System* system = SndEngine();
    system->Lock();
    const int serial = SNDPKTPLAY_submit(state->slot, &packet);
    system->Unlock();
    // A refused packet leaves the counts, position and buffer flag untouched, so a later call
    // would decode the same bytes again.
    if (serial < 0) {
        return;
    }
    state->inUse[k] = 1;
    state->packetsOutstanding += 1;
    state->framesHanded += static_cast<uint32_t>(frames);
    state->bytesHanded += bytes;
    state->bytesHandedAgain += bytes;
    state->position += bytes;
    state->bytesLeft -= bytes;
}

// Keeps the sound going: each returned buffer is refilled at once with the next piece of memory
// data. The context is the PcmFileState given to SNDPKTPLAY_create, so the state has to outlive
// its packet player slot.
void OnPacketReleased(const void* data, void* context) {
    auto* state = static_cast<PcmFileState*>(context);
    for (int k = 0; k < kPcmDecodeBuffers; ++k) {
        if (state->inUse[k] != 0 && state->decodeBuffers[k] == data) {
            // The buffer is marked free and the count lowered before the refill, because
            // SubmitFromMemory sets the flag and raises the count again for the same buffer.
            state->inUse[k] = 0;
            state->packetsOutstanding -= 1;
            if (state->bytesLeft > 0 && state->stream == nullptr) {
                SubmitFromMemory(state, k);
            }
            break;
        }
    }
    // Tested after the refill, which may itself have set bytesLeft to zero. Both conditions are
    // needed: with no bytes left there can still be packets queued in the other buffers.
    if (state->packetsOutstanding == 0 && state->bytesLeft == 0) {
        state->status = kStatusFinished;
    }
}

// Takes down a state whether it is complete or was abandoned halfway by PlayMemory, since each
// part is tested before it is released. The pointer is dead afterwards.
void FreeState(PcmFileState* state) {
    ac::System* system = SndEngine();
    if (state->decoder != nullptr) {
        state->decoder->~CShortDestDecoder();
        system->Free(state->decoder);
        state->decoder = nullptr;
    }
    if (state->slot >= 0) {
        system->Lock();
        SNDPKTPLAY_stop(state->slot);
        SNDPKTPLAY_destroy(state->slot);
        system->Unlock();
        state->slot = -1;
    }
    // The four buffers are one allocation, and the first pointer is its base, so a single Free
    // covers them all.
    if (state->decodeBuffers[0] != nullptr) {
        system->Free(state->decodeBuffers[0]);
    }
    for (uint8_t*& buffer : state->decodeBuffers) {
        buffer = nullptr;
    }
    state->status = kStatusStopped;
    // Read out before the destructor runs, because the state lives inside the block being freed.
    void* own = state->ownAllocation;
    state->~PcmFileState();
    system->Free(own);
}

// Returns the handle that the other driver functions take, or null when nothing plays. The order
// matters: the voice is started on the slot first, and packets are submitted to it afterwards.
void* PlayMemory(const PlayerState* settings, const void* data, uint32_t size, bool aiff) {
    const char* kind = aiff ? "AIFF" : "WAVE";
    ac::System* system = SndEngine();
    if (system == nullptr || data == nullptr || sndgs.initialised == 0) {
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    PcmHeader header;
    // Parsed before any allocation, so refused data leaves nothing to undo.
    const char* problem = ParsePcmHeader(bytes, size, aiff, &header);
    if (problem != nullptr) {
        std::fprintf(stderr, "legacy sound: %s data refused (%s); it plays nothing\n", kind,
                     problem);
        return nullptr;
    }
    void* block = system->Alloc(sizeof(PcmFileState),
                                aiff ? "AIFF Player Instance" : "WAVE Player Instance", 16);
    if (block == nullptr) {
        std::fprintf(stderr, "legacy sound: no memory for a %s player; it plays nothing\n", kind);
        return nullptr;
    }
    auto* state = new (block) PcmFileState;
    state->ownAllocation = block;
    state->bigEndian = aiff;
    state->settings = settings;
    SNDplaysetdef(&state->options);
    SND_attrsetdef(&state->attributes);
    auto* buffers = static_cast<uint8_t*>(
        system->Alloc(kPcmDecodeBuffers * kPcmDecodeBufferBytes,
                      aiff ? "Aiff Player decode buffers" : "Wave Player decode buffers", 32));
    state->decoder = buffers != nullptr ? NewDecoder(header.bytesPerSample, aiff) : nullptr;
    if (buffers != nullptr) {
        // Recorded even when the decoder could not be made, so that FreeState finds the buffers.
        for (int k = 0; k < kPcmDecodeBuffers; ++k) {
            state->decodeBuffers[k] = buffers + k * kPcmDecodeBufferBytes;
        }
    }
    // A failure of the buffers, the decoder or the slot itself ends up as a negative slot, so the
    // one test below covers all three.
    state->slot = state->decoder != nullptr
                      ? SNDPKTPLAY_create(&OnPacketReleased, nullptr, state,
                                          state->packetPlayerState, kPcmPacketPlayerBytes)
                      : -1;
    if (state->slot < 0) {
        std::fprintf(stderr,
                     "legacy sound: no memory or packet player for a %s player; it plays "
                     "nothing\n",
                     kind);
        FreeState(state);
        return nullptr;
    }
    state->channels = static_cast<int16_t>(header.channels);
    state->bytesPerSample = static_cast<int16_t>(header.bytesPerSample);
    state->sampleFrames = header.frames;
    state->sampleRate = static_cast<float>(header.rate);
    // A packet is 2048 samples over all channels, which decode to 4096 bytes and fill one buffer
    // whatever the source width: 24-bit data takes 6144 source bytes for it.
    state->packetBytes = static_cast<uint32_t>(header.bytesPerSample) * 2048;
    state->position = header.start;
    state->bytesLeft = header.bytes;
    state->sourceSize = size;
    const int16_t channelCount = state->channels;
    state->decoder->SetState(&channelCount);

    state->format.codec = 7;
    state->format.sampleRate = static_cast<uint16_t>(SNDI_ftoiround(state->sampleRate));
    state->format.channelCount = static_cast<uint8_t>(header.channels);
    OptionsFromSettings(settings, &state->options);
    state->attributes.startByte = 127;
    // The channel count must be 1 to 6 here, for this row index and for the six-entry channel
    // array in SubmitFromMemory.
    for (int k = 0; k < header.channels; ++k) {
        state->attributes.azimuths[k] =
            static_cast<uint16_t>(kAzimuthSpacings[header.channels - 1][k] * 256);
    }
    system->Lock();
    state->voice =
        SNDPKTPLAY_start(state->slot, &state->format, &state->attributes, &state->options);
    if (state->status == kStatusPaused) {
        SNDpitchmult(state->voice, 0);
    }
    system->Unlock();
    state->started = 1;
    // Up to four packets now, the rest as packets come back. A sound of one
    // packet or less is handed over too (it would otherwise never start).
    for (int k = 0; k < kPcmDecodeBuffers && state->bytesLeft > 0; ++k) {
        // Each call lowers bytesLeft, which ends the loop early for a short sound: 5000 bytes of
        // 16-bit stereo take two buffers, 4096 bytes and then 904.
        SubmitFromMemory(state, k);
    }
    state->status = kStatusPlaying;
    return state;
}

void* PlayAiffMem(const PlayerState* settings, const void* data, uint32_t size) {
    return PlayMemory(settings, data, size, true);
}
void* PlayWaveMem(const PlayerState* settings, const void* data, uint32_t size) {
    return PlayMemory(settings, data, size, false);
}

// Fills the file-playing entry of both drivers. It returns null, the same answer PlayMemory gives
// on failure, so callers need one check for both.
void* PlayFileRefused(const PlayerState*, const void*, uint32_t, const char* path,
                      qz::core::filesys::Stream*, uint32_t*, uint32_t, void*) {
    std::fprintf(stderr,
                 "legacy sound: streamed playback of \"%s\" is not available; it plays "
                 "nothing\n",
                 path != nullptr ? path : "");
    return nullptr;
}

PcmFileState* Pcm(void* state) {
    return static_cast<PcmFileState*>(state);
}

// Holds the voice with a pitch multiplier of zero instead of stopping it, so the slot and queued
// packets survive for Resume.
int Pause(void* state) {
    SNDpitchmult(Pcm(state)->voice, 0);
    Pcm(state)->status = kStatusPaused;
    return 0;
}

int Resume(const PlayerState* settings, void* state) {
    // Pitch is taken from the settings, not from a value saved by Pause; without settings it
    // returns to 1.0, or 4096.
    const float pitch = settings != nullptr ? settings->pitch : 1.0f;
    SNDpitchmult(Pcm(state)->voice, std::clamp(SNDI_ftoiround(4096.0f * pitch), 0, 65535));
    Pcm(state)->status = kStatusPlaying;
    return 0;
}

// Null is accepted and ignored. Otherwise the state is freed, and the handle must not be used
// again.
int Stop(void* state) {
    if (state != nullptr) {
        FreeState(Pcm(state));
    }
    return 0;
}

int SetDry(const PlayerState* settings, void* state) {
    SNDCTRL_drylevel(Pcm(state)->voice, Round127(settings->dry));
    return 0;
}

int SetWet(const PlayerState* settings, int bus, void* state) {
    // A missing wet array or a bus out of range is ignored and still reported as 0. The array must
    // hold gMaxFxBuses levels.
    if (settings->wet != nullptr && bus >= 0 && bus < gMaxFxBuses) {
        SNDfxlevel(Pcm(state)->voice, bus, Round127(settings->wet[bus]));
    }
    return 0;
}

int SetPitch(const PlayerState* settings, void* state) {
    SNDpitchmult(Pcm(state)->voice,
                 std::clamp(SNDI_ftoiround(4096.0f * settings->pitch), 0, 65535));
    return 0;
}

int SetVolume(const PlayerState* settings, void* state) {
    SNDvol(Pcm(state)->voice, Round127(settings->volume));
    return 0;
}

int SetLowPass(const PlayerState* settings, void* state) {
    SNDCTRL_lowpass(Pcm(state)->voice, RoundCutoff(settings->lowPass));
    return 0;
}

int SetHighPass(const PlayerState* settings, void* state) {
    SNDCTRL_highpass(Pcm(state)->voice, RoundCutoff(settings->highPass));
    return 0;
}

int GetStatus(void* state, Status* status) {
    *status = static_cast<Status>(Pcm(state)->status);
    return 0;
}

// Counts frames handed to the packet player, not frames heard, so it includes packets still
// queued. At a rate of 48000, 24000 frames handed read as 0.5 seconds.
int GetCurPosInTime(void* state, float* seconds) {
    const PcmFileState* pcm = Pcm(state);
    *seconds =
        pcm->sampleRate > 0.0f ? static_cast<float>(pcm->framesHanded) / pcm->sampleRate : 0.0f;
    return 0;
}

// Gives -1 for a sound that has ended or whose length or rate is unknown. The started flag keeps a
// state that has not begun from being taken for an ended one.
int GetLengthInTime(void* state, float* seconds) {
    const PcmFileState* pcm = Pcm(state);
    const bool ended =
        pcm->started != 0 && (pcm->status == kStatusStopped || pcm->status == kStatusFinished);
    if (ended || pcm->sampleFrames == 0 || pcm->sampleRate <= 0.0f) {
        *seconds = -1.0f;
    } else {
        *seconds = static_cast<float>(pcm->sampleFrames) / pcm->sampleRate;
    }
    return 0;
}

// Does the byte accounting alone and never looks at the data. It returns 0 to wait for more, 1 for
// a full packet and 2 for the last one, and sets consumed just for 1 and 2. With 5000 bytes left
// and packets of 4096, the first call takes 4096, and the next waits until 904 are there.
int ParseStreamerChunk(const void*, uint32_t size, int, void* state, uint32_t* consumed) {
    PcmFileState* pcm = Pcm(state);
    const uint32_t left = pcm->bytesLeft;
    const uint32_t packet = pcm->packetBytes;
    if (left <= packet) {
        if (size < left) {
            return 0;
        }
        *consumed = left;
        pcm->bytesLeft = 0;
        return 2;
    }
    if (size >= packet) {
        *consumed = packet;
        pcm->bytesLeft -= packet;
        return 1;
    }
    return 0;
}

int StartTimerClient(void*) {
    return 0;
}

}  // namespace

// Entries are matched by position, so their order must follow the members of FormatDriver.
const FormatDriver kaiffdriver = {
    &PlayAiffMem,      &PlayFileRefused, &Pause,           &Resume,          &Stop,
    &SetDry,           &SetWet,          &SetPitch,        &SetVolume,       &SetLowPass,
    &SetHighPass,      &GetStatus,       &GetCurPosInTime, &GetLengthInTime, &ParseStreamerChunk,
    &StartTimerClient,
};

// Differs from the AIFF table in the first entry alone; both kinds share PcmFileState as their
// handle.
const FormatDriver kwavedriver = {
    &PlayWaveMem,      &PlayFileRefused, &Pause,           &Resume,          &Stop,
    &SetDry,           &SetWet,          &SetPitch,        &SetVolume,       &SetLowPass,
    &SetHighPass,      &GetStatus,       &GetCurPosInTime, &GetLengthInTime, &ParseStreamerChunk,
    &StartTimerClient,
};

}  // namespace pcmplayer

const FormatDriver aiffdriver = pcmplayer::kaiffdriver;
const FormatDriver wavedriver = pcmplayer::kwavedriver;

}  // namespace Aur9
