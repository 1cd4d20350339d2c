// The nine decoder nodes of the mixer's voices. Packet nodes release the
// frames consumed by one pull at the start of the next.

#include "audio/legacy/snd_unpack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/legacy/SndPacketPlayer.h"
#include "audio/legacy/mt/CMTBLKDecf.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/xa/CJXXABLKDecf.h"

void* (*CODANew)(uint32_t bytes) = nullptr;
void (*CODADelete)(void* block) = nullptr;
namespace Snd::Coda {
void (*gpMemCpy)(void* destination, const void* source, int bytes) = nullptr;
}

namespace {

void Zero(float* out, int from, int to) {
    if (to > from) {
        std::fill(out + from, out + to, 0.0f);
    }
}

void ConvertBigEndian(const uint8_t* data, int count, float* out) {
    if (sndmix.decode16 != nullptr) {
        sndmix.decode16(count, data, out);
    } else {
        decode16x87(count, data, out);
    }
}

template <class Decoder>
Decoder* NewDecoder() {
    void* block = CODANew != nullptr ? CODANew(sizeof(Decoder)) : nullptr;
    return block != nullptr ? new (block) Decoder : nullptr;
}

template <class Decoder>
void DeleteDecoder(Decoder*& decoder) {
    if (decoder != nullptr) {
        decoder->~Decoder();
        if (CODADelete != nullptr) {
            CODADelete(decoder);
        }
        decoder = nullptr;
    }
}

int PacketHandle(int voice) {
    return SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(voice));
}

uint8_t SampleChannel(int voice) {
    return static_cast<uint8_t>(SNDDRV_getsamplechan(voice));
}

// A loop's bounds as the nodes use them: 0 <= start <= end.
void ClampLoop(int32_t* start, int32_t* end) {
    *end = std::max(*end, 0);
    *start = std::clamp(*start, 0, *end);
}

void MtStartFeed(Snd::CMTBLKDecf* decoder, const void* data, int bytes, int frames) {
    Snd::MTFSTATE state = decoder->GetState();
    state.headerFlag = 1;
    decoder->SetState(&state, 0);
    decoder->SetBlockedMode(1);
    decoder->Feed(data, bytes, frames);
}

int FramePositionF(SFILTERNODE* node) {
    return static_cast<UNPACKFSTATE*>(node)->position;
}
int FramePositionLF(SFILTERNODE* node) {
    return static_cast<UNPACKLFSTATE*>(node)->position;
}
int FramePositionXAF(SFILTERNODE* node) {
    return static_cast<UNPACKXAFSTATE*>(node)->decoded;
}
int FramePositionXALF(SFILTERNODE* node) {
    return static_cast<UNPACKXALFSTATE*>(node)->position;
}
int FramePositionMTF(SFILTERNODE* node) {
    return static_cast<UNPACKMTFSTATE*>(node)->decoded;
}
int FramePositionMTLF(SFILTERNODE* node) {
    return static_cast<UNPACKMTLFSTATE*>(node)->position;
}

void RestoreXAF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKXAFSTATE*>(node)->decoder);
}
void RestoreXALF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKXALFSTATE*>(node)->decoder);
}
void RestoreXAPF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKXAPFSTATE*>(node)->decoder);
}
void RestoreMTF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKMTFSTATE*>(node)->decoder);
}
void RestoreMTLF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKMTLFSTATE*>(node)->decoder);
}
void RestoreMTPF(SFILTERNODE* node) {
    DeleteDecoder(static_cast<UNPACKMTPFSTATE*>(node)->decoder);
}

// Keeps the header the mixer set (key, port) while a node's state is built.
template <class State>
State* Reset(SFILTERNODE* node) {
    const uint16_t key = node->key;
    const uint8_t port = node->port;
    auto* state = new (node) State;
    state->key = key;
    state->port = port;
    return state;
}

}  // namespace

// 16-bit PCM from memory.

MIXFRAMEQUERY SFILTER_unpackfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKFSTATE>(node);
    state->process = &SFILTER_unpackf;
    state->data = static_cast<const uint8_t*>(params->data);
    // Frames the data's bytes cannot hold are not read.
    state->frames = std::clamp(params->frameCount, 0, std::max(params->dataBytes, 0) / 2);
    return &FramePositionF;
}

int SFILTER_unpackf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKFSTATE*>(node);
    if (state->position >= state->frames) {
        return -1;
    }
    const int old = state->position;
    state->position += frames;
    const int count = std::min(frames, state->frames - old);
    if (state->data != nullptr) {
        ConvertBigEndian(state->data + 2 * static_cast<int64_t>(old), count, out);
    } else {
        Zero(out, 0, count);
    }
    Zero(out, count, frames);
    return 1;
}

MIXFRAMEQUERY SFILTER_unpacklfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKLFSTATE>(node);
    state->process = &SFILTER_unpacklf;
    state->data = static_cast<const uint8_t*>(params->data);
    state->loopStart = params->loopStart;
    state->loopEnd = params->loopEnd;
    // The loop stays inside the frames the data holds.
    const int held = std::max(params->dataBytes, 0) / 2;
    if (held == 0) {
        state->data = nullptr;
    }
    state->loopEnd = std::min(state->loopEnd, std::max(held - 1, 0));
    ClampLoop(&state->loopStart, &state->loopEnd);
    return &FramePositionLF;
}

int SFILTER_unpacklf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKLFSTATE*>(node);
    int done = 0;
    while (done < frames) {
        if (state->position > state->loopEnd || state->position < 0) {
            state->position = state->loopStart;
        }
        const int k = std::min(frames - done, state->loopEnd - state->position + 1);
        if (state->data != nullptr) {
            ConvertBigEndian(state->data + 2 * static_cast<int64_t>(state->position), k,
                             out + done);
        } else {
            Zero(out, done, done + k);
        }
        state->position += k;
        done += k;
        if (state->position > state->loopEnd) {
            state->position = state->loopStart;
        }
    }
    return 1;
}

// 16-bit PCM from packets (native samples).

MIXFRAMEQUERY SFILTER_unpackpfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKPFSTATE>(node);
    state->process = &SFILTER_unpackpf;
    state->packetFrames = -1;
    state->handle = PacketHandle(params->voice);
    state->channel = SampleChannel(params->voice);
    return nullptr;
}

int SFILTER_unpackpf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKPFSTATE*>(node);
    if (state->toRelease > 0) {
        SNDPKTPLAYI_freeframes(state->handle, state->channel, state->toRelease);
        state->toRelease = 0;
    }
    int done = 0;
    while (done < frames) {
        if (state->position >= state->packetFrames) {
            SNDPKTFETCH fetch;
            if (SNDPKTPLAYI_get(state->handle, state->channel, &fetch) == 0) {
                if (done > 0) {
                    Zero(out, done, frames);
                }
                break;
            }
            state->packet = static_cast<const int16_t*>(fetch.data);
            state->packetFrames = fetch.frames;
            state->position = 0;
            continue;
        }
        const int k = std::min(frames - done, state->packetFrames - state->position);
        if (state->packet != nullptr) {
            const int16_t* from = state->packet + state->position;
            for (int i = 0; i < k; ++i) {
                out[done + i] = static_cast<float>(from[i]);
            }
        } else {
            Zero(out, done, done + k);
        }
        state->position += k;
        state->toRelease += k;
        done += k;
    }
    return done;
}

// XA ADPCM.

MIXFRAMEQUERY SFILTER_unpackxafinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKXAFSTATE>(node);
    state->process = &SFILTER_unpackxaf;
    state->restore = &RestoreXAF;
    state->decoder = NewDecoder<Snd::CJXXABLKDecf>();
    state->data = static_cast<const uint8_t*>(params->data);
    state->frames = std::max(params->frameCount, 0);
    if (state->decoder != nullptr) {
        state->decoder->Feed(state->data, params->dataBytes, state->frames);
    }
    return &FramePositionXAF;
}

int SFILTER_unpackxaf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKXAFSTATE*>(node);
    if (state->decoded >= state->frames || state->decoder == nullptr) {
        return -1;
    }
    float* cursor = out;
    const int got = state->decoder->Decode(&cursor, frames);
    state->decoded += got;
    if (got < frames) {
        Zero(out, got, frames);
        return frames;
    }
    return got;
}

MIXFRAMEQUERY SFILTER_unpackxalfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKXALFSTATE>(node);
    state->process = &SFILTER_unpackxalf;
    state->restore = &RestoreXALF;
    state->decoder = NewDecoder<Snd::CJXXABLKDecf>();
    state->loopStart = params->loopStart;
    state->loopEnd = params->loopEnd;
    ClampLoop(&state->loopStart, &state->loopEnd);
    state->loopData = static_cast<const uint8_t*>(params->loopData);
    state->loopBytes = params->loopBytes;
    state->startParameter = params->startParameter;
    if (state->decoder != nullptr && state->startParameter > 1) {
        state->decoder->Feed(params->data, params->dataBytes, state->loopStart);
    }
    return &FramePositionXALF;
}

int SFILTER_unpackxalf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKXALFSTATE*>(node);
    if (state->decoder == nullptr) {
        return -1;
    }
    int done = 0;
    bool refed = false;
    while (done < frames) {
        float* cursor = out + done;
        const int want = frames - done;
        const int got = state->decoder->Decode(&cursor, want);
        state->position += got;
        done += got;
        if (got < want) {
            if (refed && got == 0) {
                // A loop that yields nothing would spin forever.
                Zero(out, done, frames);
                break;
            }
            state->position = state->loopStart;
            const int loopFrames = state->loopEnd - state->loopStart + 1;
            state->decoder->Feed(state->loopData, state->loopBytes, loopFrames);
            refed = got == 0;
        } else {
            refed = false;
        }
    }
    return done;
}

MIXFRAMEQUERY SFILTER_unpackxapfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKXAPFSTATE>(node);
    state->process = &SFILTER_unpackxapf;
    state->restore = &RestoreXAPF;
    state->decoder = NewDecoder<Snd::CJXXABLKDecf>();
    state->startParameter = params->startParameter;
    state->handle = PacketHandle(params->voice);
    state->channel = SampleChannel(params->voice);
    return nullptr;
}

int SFILTER_unpackxapf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKXAPFSTATE*>(node);
    if (state->toRelease > 0) {
        SNDPKTPLAYI_freeframes(state->handle, state->channel, state->toRelease);
        state->toRelease = 0;
    }
    if (state->decoder == nullptr) {
        return 0;
    }
    int done = 0;
    while (done < frames) {
        float* cursor = out + done;
        const int want = frames - done;
        const int got = state->decoder->Decode(&cursor, want);
        done += got;
        state->toRelease += got;
        state->decodedFromPacket += got;
        if (got < want) {
            SNDPKTFETCH fetch;
            if (SNDPKTPLAYI_get(state->handle, state->channel, &fetch) == 0) {
                if (done > 0) {
                    Zero(out, done, frames);
                }
                break;
            }
            state->packet = static_cast<const uint8_t*>(fetch.data);
            state->packetFrames = fetch.frames;
            state->decodedFromPacket = 0;
            state->decoder->Feed(fetch.data, fetch.bytes, fetch.frames);
        }
    }
    return done;
}

// MT.

MIXFRAMEQUERY SFILTER_unpackmtfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKMTFSTATE>(node);
    state->process = &SFILTER_unpackmtf;
    state->restore = &RestoreMTF;
    state->decoder = NewDecoder<Snd::CMTBLKDecf>();
    state->frames = std::max(params->frameCount, 0);
    state->startParameter = params->startParameter;
    if (state->decoder != nullptr) {
        MtStartFeed(state->decoder, params->data, params->dataBytes, state->frames);
    }
    return &FramePositionMTF;
}

int SFILTER_unpackmtf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKMTFSTATE*>(node);
    if (state->decoded >= state->frames || state->decoder == nullptr) {
        return -1;
    }
    float* cursor = out;
    const int got = state->decoder->Decode(&cursor, frames);
    state->decoded += got;
    Zero(out, got, frames);
    if (got == 0) {
        // Nothing more will come out of this sample.
        state->decoded = state->frames;
    }
    return 1;
}

MIXFRAMEQUERY SFILTER_unpackmtlfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKMTLFSTATE>(node);
    state->process = &SFILTER_unpackmtlf;
    state->restore = &RestoreMTLF;
    state->decoder = NewDecoder<Snd::CMTBLKDecf>();
    state->loopStart = params->loopStart;
    state->loopEnd = params->loopEnd;
    ClampLoop(&state->loopStart, &state->loopEnd);
    state->loopBytes = params->loopBytes;
    state->loopData = static_cast<const uint8_t*>(params->loopData);
    if (state->decoder != nullptr) {
        MtStartFeed(state->decoder, params->data, params->dataBytes, state->loopStart);
    }
    return &FramePositionMTLF;
}

int SFILTER_unpackmtlf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKMTLFSTATE*>(node);
    if (state->decoder == nullptr) {
        return -1;
    }
    int done = 0;
    bool refed = false;
    while (done < frames) {
        float* cursor = out + done;
        const int want = frames - done;
        const int got = state->decoder->Decode(&cursor, want);
        state->position += got;
        done += got;
        if (got < want) {
            if (refed && got == 0) {
                Zero(out, done, frames);
                break;
            }
            state->position = state->loopStart;
            const Snd::MTFSTATE fresh{0, 0, 1};
            state->decoder->SetState(&fresh, 0);
            const int loopFrames = state->loopEnd - state->loopStart + 1;
            state->decoder->Feed(state->loopData, state->loopBytes, loopFrames);
            refed = got == 0;
        } else {
            refed = false;
        }
    }
    return 1;
}

MIXFRAMEQUERY SFILTER_unpackmtpfinit(SFILTERNODE* node, UNPACKINITPARAMS* params) {
    auto* state = Reset<UNPACKMTPFSTATE>(node);
    state->process = &SFILTER_unpackmtpf;
    state->restore = &RestoreMTPF;
    state->decoder = NewDecoder<Snd::CMTBLKDecf>();
    state->startParameter = params->startParameter;
    state->handle = PacketHandle(params->voice);
    state->channel = SampleChannel(params->voice);
    return nullptr;
}

int SFILTER_unpackmtpf(SFILTERNODE* node, int frames, float* /*in*/, float* out, int /*port*/) {
    auto* state = static_cast<UNPACKMTPFSTATE*>(node);
    if (state->toRelease > 0) {
        SNDPKTPLAYI_freeframes(state->handle, state->channel, state->toRelease);
        state->toRelease = 0;
    }
    if (state->decoder == nullptr) {
        return 0;
    }
    int done = 0;
    while (done < frames) {
        float* cursor = out + done;
        const int want = frames - done;
        const int got = state->decoder->Decode(&cursor, want);
        done += got;
        state->toRelease += got;
        state->decodedFromPacket += got;
        if (got < want) {
            SNDPKTFETCH fetch;
            if (SNDPKTPLAYI_get(state->handle, state->channel, &fetch) == 0) {
                if (done > 0) {
                    Zero(out, done, frames);
                }
                state->packetFrames = 0;
                break;
            }
            state->packet = static_cast<const uint8_t*>(fetch.data);
            state->packetFrames = fetch.frames;
            state->decodedFromPacket = 0;
            Snd::MTFSTATE codec = state->decoder->GetState();
            if (fetch.continuation != 0) {
                codec.headerFlag = 0;
            } else {
                // A new stream: it carries a codec header.
                codec.pending = 0;
                codec.headerFlag = 1;
            }
            state->decoder->SetState(&codec, 0);
            state->decoder->SetBlockedMode(1);
            if (fetch.data != nullptr && fetch.bytes > 1) {
                state->decoder->Feed(state->packet + 1, fetch.bytes - 1, fetch.frames);
            }
        }
    }
    return done;
}

namespace {

struct NodeKind {
    MIXDECODERINIT init;
    uint32_t size;
};

constexpr NodeKind kKinds[9] = {
    {&SFILTER_unpackfinit, sizeof(UNPACKFSTATE)},
    {&SFILTER_unpacklfinit, sizeof(UNPACKLFSTATE)},
    {&SFILTER_unpackpfinit, sizeof(UNPACKPFSTATE)},
    {&SFILTER_unpackxafinit, sizeof(UNPACKXAFSTATE)},
    {&SFILTER_unpackxalfinit, sizeof(UNPACKXALFSTATE)},
    {&SFILTER_unpackxapfinit, sizeof(UNPACKXAPFSTATE)},
    {&SFILTER_unpackmtfinit, sizeof(UNPACKMTFSTATE)},
    {&SFILTER_unpackmtlfinit, sizeof(UNPACKMTLFSTATE)},
    {&SFILTER_unpackmtpfinit, sizeof(UNPACKMTPFSTATE)},
};

// Rows 0 (PCM), 1 (XA), 2 and 3 (MT); 4 and 5 have no node.
int KindOf(int entry) {
    if (entry < 0 || entry >= 12) {
        return -1;
    }
    const int row = entry / 3;
    const int variant = entry % 3;
    return std::min(row, 2) * 3 + variant;
}

}  // namespace

uint32_t SFILTER_unpacksize(int entry) {
    const int kind = KindOf(entry);
    return kind < 0 ? 0 : kKinds[kind].size;
}

MIXDECODERINIT SFILTER_unpackinit(int entry) {
    const int kind = KindOf(entry);
    return kind < 0 ? nullptr : kKinds[kind].init;
}
