// The MPEG audio player: it finds the first frame (past an ID3 version 2
// tag, or inside a RIFF WAVE of format 0x55) and hands whole frames to a
// packet player under codec 16, ten ahead. The mixer has no decoder node for
// codec 16, so such a voice stays silent; the player still keeps its count.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_file_players.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_numeric.h"

namespace Aur9 {

namespace mp3player {
namespace {

namespace ac = qz::audio::core;

// The number of frames queued at the start. Each release then submits one more, which keeps the
// level until the data runs out.
constexpr int kFramesAhead = 10;

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

MP3STATE* Mp3(void* state) {
    return static_cast<MP3STATE*>(state);
}

// Submits the frame at state->next (searching for sync when it does not
// parse). False at the end of the data.
bool SubmitNextFrame(MP3STATE* state) {
    // A frame header takes 4 bytes, so a shorter tail is treated as the end.
    while (state->next != nullptr && state->end - state->next >= 4) {
        // Parsed into a scratch state, so the format recorded for the player is not disturbed by
        // later frames or failed parses.
        MP3STATE probe;
        const int size =
            parseLayer3(state->next, static_cast<uint32_t>(state->end - state->next), &probe);
        if (size <= 4 || size > state->end - state->next) {
            // The search starts one byte on, so each pass moves forward and the loop ends. A frame
            // longer than the remaining data is a cut-off last one: the position goes to the end
            // and later calls fail at once.
            const uint8_t* sync = FindSyncHeader(
                state->next + 1, static_cast<uint32_t>(state->end - state->next - 1));
            if (sync == nullptr || size > state->end - state->next) {
                state->next = state->end;
                return false;
            }
            state->next = sync;
            continue;
        }
        SNDPACKET packet;
        // The samples per frame sit above the low bit, which is 0 for the first frame and 1
        // afterwards: 1152 gives 2304, then 2305.
        packet.framesWord = static_cast<uint32_t>(probe.samplesPerFrame) << 1 |
                            (state->framesSubmitted > 0 ? 1u : 0u);
        packet.bytes = static_cast<uint32_t>(size);
        // An MPEG frame codes its channels together, so every channel is given the same address.
        for (int c = 0; c < state->format.channelCount; ++c) {
            packet.data[c] = state->next;
        }
        ac::System* system = SndEngine();
        system->Lock();
        const int serial = SNDPKTPLAY_submit(state->slot, &packet);
        system->Unlock();
        // A refused packet also gives false, but the position stays, so a later call offers the
        // same frame again.
        if (serial < 0) {
            return false;
        }
        state->next += size;
        state->bytesConsumed += static_cast<uint32_t>(size);
        state->framesSubmitted += 1;
        state->bytesLeft = static_cast<uint32_t>(state->end - state->next);
        return true;
    }
    return false;
}

// Called back by the packet player with the state given at creation. The status turns finished
// only when no new frame was submitted and none is outstanding, so frames still queued at the end
// of the data are waited for.
void OnFrameReleased(const void* /*data*/, void* context) {
    MP3STATE* state = Mp3(context);
    if (state->chunksOutstanding > 0) {
        state->chunksOutstanding -= 1;
    }
    if (SubmitNextFrame(state)) {
        state->chunksOutstanding += 1;
    } else if (state->chunksOutstanding == 0) {
        state->status = kStatusFinished;
    }
}

// Maps 0 to 1 onto the library's 0 to 127: 0.8 gives 101.6, rounded to 102. Values outside are
// clamped.
int Round127(float value) {
    return std::clamp(SNDI_ftoiround(127.0f * value), 0, 127);
}

// Clamped before narrowing to 16 bits; otherwise 70000 Hz would wrap round to 4464.
uint16_t RoundCutoff(float hz) {
    return static_cast<uint16_t>(std::clamp(SNDI_ftoiround(hz), 0, 65535));
}

// 4096 is normal pitch, so 1.5 gives 6144. The limit of 65535 is just under 16 times.
int RoundPitch(float pitch) {
    return std::clamp(SNDI_ftoiround(4096.0f * pitch), 0, 65535);
}

// The packet player works in storage inside this state and calls back with its address, so it is
// stopped and destroyed before the memory is released.
void FreeState(MP3STATE* state) {
    ac::System* system = SndEngine();
    if (state->slot >= 0) {
        system->Lock();
        SNDPKTPLAY_stop(state->slot);
        SNDPKTPLAY_destroy(state->slot);
        system->Unlock();
    }
    state->~MP3STATE();
    system->Free(state);
}

// Null means there is no state at all. Refused data or a missing packet player still gives a
// state, already finished, which the caller must pass to Stop. The data is not copied: frames are
// read from it as playback goes on, so it has to outlive the player.
void* PlayMem(const PlayerState* settings, const void* data, uint32_t size) {
    ac::System* system = SndEngine();
    if (system == nullptr || data == nullptr || sndgs.initialised == 0) {
        return nullptr;
    }
    void* block = system->Alloc(sizeof(MP3STATE), "MP3 Player Instance", 16);
    if (block == nullptr) {
        std::fprintf(stderr, "legacy sound: no memory for an MP3 player; it plays nothing\n");
        return nullptr;
    }
    auto* state = new (block) MP3STATE;
    state->settings = settings;
    state->memoryData = static_cast<const uint8_t*>(data);
    state->memorySize = size;
    // Defaults go in first, so a null `settings` still leaves usable options.
    SNDplaysetdef(&state->options);
    SND_attrsetdef(&state->attributes);

    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    const char* problem = LocateMp3Frames(state->memoryData, size, &start, &end, state);
    if (problem != nullptr) {
        std::fprintf(stderr, "legacy sound: MP3 data refused (%s); it plays nothing\n", problem);
        state->status = kStatusFinished;
        return state;
    }
    state->streamBase = start;
    state->next = start;
    state->end = end;
    state->dataSize = static_cast<uint32_t>(end - start);
    state->bytesLeft = state->dataSize;
    state->format.codec = 16;
    state->format.sampleRate = static_cast<uint16_t>(state->sampleRate);
    state->format.channelCount = static_cast<uint8_t>(state->channels);
    if (settings != nullptr) {
        state->options.volume = static_cast<uint8_t>(Round127(settings->volume));
        state->options.pitchMultiplier = static_cast<uint16_t>(RoundPitch(settings->pitch));
        state->options.dryLevel = static_cast<uint8_t>(Round127(settings->dry));
        // Of the wet levels, the first bus's alone is given at the start; SetWet reaches the
        // others.
        state->options.wetLevel =
            static_cast<int8_t>(settings->wet != nullptr ? Round127(settings->wet[0]) : 0);
        state->options.lowpass = RoundCutoff(settings->lowPass);
        state->options.highpass = RoundCutoff(settings->highPass);
    }
    state->attributes.startByte = 127;
    // Mono sits at 0. For stereo, 57344 is -8192 modulo 65536, so the two channels lie evenly on
    // either side of 0. The table has rows for one and two channels, the counts MPEG audio allows.
    static constexpr uint16_t kAzimuths[2][2] = {{0, 0}, {224 * 256, 32 * 256}};
    for (int k = 0; k < state->channels; ++k) {
        state->attributes.azimuths[k] = kAzimuths[state->channels - 1][k];
    }
    state->slot = SNDPKTPLAY_create(&OnFrameReleased, nullptr, state, state->packetPlayerState,
                                    kMp3PacketPlayerBytes);
    if (state->slot < 0) {
        std::fprintf(stderr,
                     "legacy sound: no packet player for an MP3 player; it plays nothing\n");
        state->status = kStatusFinished;
        return state;
    }
    system->Lock();
    state->voice =
        SNDPKTPLAY_start(state->slot, &state->format, &state->attributes, &state->options);
    system->Unlock();
    // The voice is started before its first frames are queued. A file of 3 frames leaves 3
    // outstanding; with none submitted, no release would ever come to finish the player, so the
    // status is set to finished here.
    for (int i = 0; i < kFramesAhead && SubmitNextFrame(state); ++i) {
        state->chunksOutstanding += 1;
    }
    state->status = state->chunksOutstanding > 0 ? kStatusPlaying : kStatusFinished;
    return state;
}

void* PlayFileRefused(const PlayerState*, const void*, uint32_t, const char* path,
                      qz::core::filesys::Stream*, uint32_t*, uint32_t, void*) {
    std::fprintf(stderr,
                 "legacy sound: streamed playback of \"%s\" is not available; it plays "
                 "nothing\n",
                 path != nullptr ? path : "");
    return nullptr;
}

// Pausing is a pitch of 0: the voice and its queued frames are kept, and Resume sets the pitch
// again, 1.0 when there are no settings.
int Pause(void* state) {
    SNDpitchmult(Mp3(state)->voice, 0);
    Mp3(state)->status = kStatusPaused;
    return 0;
}

int Resume(const PlayerState* settings, void* state) {
    SNDpitchmult(Mp3(state)->voice, RoundPitch(settings != nullptr ? settings->pitch : 1.0f));
    Mp3(state)->status = kStatusPlaying;
    return 0;
}

// Frees the state, so the handle must not be used afterwards. Null is accepted.
int Stop(void* state) {
    if (state != nullptr) {
        FreeState(Mp3(state));
    }
    return 0;
}

int SetDry(const PlayerState* settings, void* state) {
    SNDCTRL_drylevel(Mp3(state)->voice, Round127(settings->dry));
    return 0;
}

// Updates one bus a call, and ignores a bus outside the configured range or settings without wet
// levels.
int SetWet(const PlayerState* settings, int bus, void* state) {
    if (settings->wet != nullptr && bus >= 0 && bus < gMaxFxBuses) {
        SNDfxlevel(Mp3(state)->voice, bus, Round127(settings->wet[bus]));
    }
    return 0;
}

int SetPitch(const PlayerState* settings, void* state) {
    SNDpitchmult(Mp3(state)->voice, RoundPitch(settings->pitch));
    return 0;
}

int SetVolume(const PlayerState* settings, void* state) {
    SNDvol(Mp3(state)->voice, Round127(settings->volume));
    return 0;
}

int SetLowPass(const PlayerState* settings, void* state) {
    SNDCTRL_lowpass(Mp3(state)->voice, RoundCutoff(settings->lowPass));
    return 0;
}

int SetHighPass(const PlayerState* settings, void* state) {
    SNDCTRL_highpass(Mp3(state)->voice, RoundCutoff(settings->highPass));
    return 0;
}

int GetStatus(void* state, Status* status) {
    *status = static_cast<Status>(Mp3(state)->status);
    return 0;
}

// Counts frames submitted, not heard, so it runs ahead by the queued ones. 100 frames of 1152
// samples at 44100 Hz give 2.61 seconds.
int GetCurPosInTime(void* state, float* seconds) {
    const MP3STATE* mp3 = Mp3(state);
    *seconds = mp3->sampleRate > 0 ? static_cast<float>(mp3->framesSubmitted) *
                                         static_cast<float>(mp3->samplesPerFrame) /
                                         static_cast<float>(mp3->sampleRate)
                                   : 0.0f;
    return 0;
}

// Estimates from a single frame size: 417000 bytes at 417 a frame are 1000 frames, or 26.1 seconds
// at 1152 samples and 44100 Hz. With frames of varying size it is approximate. An unknown format
// gives -1 and an error.
int GetLengthInTime(void* state, float* seconds) {
    const MP3STATE* mp3 = Mp3(state);
    if (mp3->sampleRate <= 0 || mp3->frameSize <= 0) {
        *seconds = -1.0f;
        return -4;
    }
    if (mp3->mode == 1 && mp3->status == kStatusFinished) {
        *seconds = -1.0f;
        return 0;
    }
    *seconds = static_cast<float>(mp3->dataSize) / static_cast<float>(mp3->frameSize) *
               static_cast<float>(mp3->samplesPerFrame) / static_cast<float>(mp3->sampleRate);
    return 0;
}

// Measures the next piece of a stream. 0 means nothing could be taken and leaves `consumed` alone,
// 1 that `consumed` bytes form a tag, a frame or junk to skip, and 2 that a frame used up the last
// of bytesLeft.
int ParseStreamerChunk(const void* data, uint32_t size, int, void* state, uint32_t* consumed) {
    if (data == nullptr || size < 4) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int64_t kind = ValidateChunkHeader(Word(bytes));
    if (kind == -2) {
        // The tag's length is read from its first 10 bytes, and the tag is taken only when it lies
        // wholly within the chunk.
        if (size < 10 || skipID3Tag(bytes) > size) {
            return 0;
        }
        *consumed = skipID3Tag(bytes);
        return 1;
    }
    MP3STATE probe;
    const int frame = parseLayer3(bytes, size, &probe);
    if (frame > 4 && static_cast<uint32_t>(frame) <= size) {
        *consumed = static_cast<uint32_t>(frame);
        MP3STATE* mp3 = Mp3(state);
        if (mp3 != nullptr) {
            // Held at 0 rather than wrapping when the frame is larger than the count left.
            mp3->bytesLeft = mp3->bytesLeft > *consumed ? mp3->bytesLeft - *consumed : 0;
            return mp3->bytesLeft == 0 ? 2 : 1;
        }
        return 1;
    }
    // Searching from the second byte makes the skipped length at least 1, so the caller moves
    // forward.
    const uint8_t* sync = FindSyncHeader(bytes + 1, size - 1);
    if (sync == nullptr) {
        return 0;
    }
    *consumed = static_cast<uint32_t>(sync - bytes);
    return 1;
}

// Nothing to start: playback is driven by the packet player's release callback.
int StartTimerClient(void*) {
    return 0;
}

}  // namespace

// Filled by position, so the order must match the fields of FormatDriver.
const FormatDriver kmp3Driver = {
    &PlayMem,          &PlayFileRefused, &Pause,           &Resume,          &Stop,
    &SetDry,           &SetWet,          &SetPitch,        &SetVolume,       &SetLowPass,
    &SetHighPass,      &GetStatus,       &GetCurPosInTime, &GetLengthInTime, &ParseStreamerChunk,
    &StartTimerClient,
};

}  // namespace mp3player

const FormatDriver mp3Driver = mp3player::kmp3Driver;

}  // namespace Aur9
