// The legacy software mixer: voices as filter chains, the 16-frame gain
// ramp, the declick of stopped voices and the per-voice filters.

#include "audio/legacy/snd_mixer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/FToI.h"
#include "audio/engine/System.h"
#include "audio/legacy/sfilter/sfilter_fir8.h"
#include "audio/legacy/sfilter/sfilter_lpfrc.h"
#include "audio/legacy/sfilter/sfilter_rsf.h"
#include "audio/legacy/sfilter/sfilter_timestretch.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_system.h"
#include "audio/legacy/snd_unpack.h"

namespace ac = qz::audio::core;

// The mixer's whole state, which MIX_create resets in one assignment and then fills. Before that
// the voice table is null, so the voice functions below return early.
SNDMIX sndmix;
SNDFX sndfx;

namespace {

// 512 float frames take 2048 bytes; the other 64 let Align move the start up by as much as 63
// bytes.
constexpr int kOutputBufferBytes = 2112;
constexpr int kMaxOutputs = 6;
constexpr int kMaxPitch = 0x40000;

bool gMixerBuilt = false;
// The "Global FX mems" block: bus buffer pointers, active flags, holds.
void* gFxMems = nullptr;
// One list head per bus; each list is a chain of blocks linked by their
// first word. Nothing in the game adds blocks.
void** fxBusesLinkList = nullptr;
bool fxGlobalsCreated = false;

// The bus tables are sized from this count when the mixer is built and indexed with a fresh
// reading of it afterwards, so the count must not grow while a mixer exists. A negative setting
// counts as no buses.
int Buses() {
    return std::max(gMaxFxBuses, 0);
}

int Outputs() {
    return std::clamp<int>(sndmix.outputChannels, 0, kMaxOutputs);
}

// Leaves at least `before` bytes in front, then rounds up to a multiple of 64: a block at 0x1010
// with 0 gives 0x1040, and one at 0x1038 with 8 gives 0x1040 as well. The result can't be handed
// to Free, which is why the raw pointers are kept beside the aligned ones.
float* Align(void* raw, uintptr_t before) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw) + before;
    return reinterpret_cast<float*>((address + 63) & ~static_cast<uintptr_t>(63));
}

// Null for an index outside the table, or when there is no table; the voice functions then leave
// everything as it was.
SNDMIXVOICE* Voice(int voice) {
    if (sndmix.voices == nullptr || voice < 0 || voice >= sndmix.voiceCount) {
        return nullptr;
    }
    return &sndmix.voices[voice];
}

// A bus needs both its flag and a buffer. Creating the bus tables leaves sndfx.busBuffers null, so
// no bus is mixed until buffers are supplied. `bus` is not range-checked: callers keep it below
// Buses().
bool BusActive(int bus) {
    return sndmix.busActive != nullptr && sndmix.busActive[bus] != 0 &&
           sndfx.busBuffers != nullptr && sndfx.busBuffers[bus] != nullptr;
}

// Null without an engine or memory; callers then leave the chain as it was and the voice goes on
// without that filter. Placement new gives the node its default field values, which the raw block
// lacks.
template <class Node>
Node* NewNode(const char* name) {
    ac::System* system = SndEngine();
    if (system == nullptr) {
        return nullptr;
    }
    void* block = system->Alloc(static_cast<ac::u32>(sizeof(Node)), name, 16);
    return block != nullptr ? new (block) Node : nullptr;
}

// Gives back the memory alone and runs no destructor. The node must already be out of its chain,
// or the chain about to be dropped.
void FreeNode(SFILTERNODE* node) {
    if (node != nullptr && SndEngine() != nullptr) {
        SndEngine()->Free(node);
    }
}

// The filters are tuned against the engine's rate, not against sndmix.sampleRate. 0 without an
// engine.
int Rate() {
    ac::System* system = SndEngine();
    return system != nullptr ? ac::FToI::Round(system->mSampleRate) : 0;
}

}  // namespace

void* SNDI_New(uint32_t bytes) {
    ac::System* system = SndEngine();
    return system != nullptr ? system->Alloc(bytes, "New Dummy ID", 16) : nullptr;
}

void SNDI_Delete(void* block) {
    if (block != nullptr && SndEngine() != nullptr) {
        SndEngine()->Free(block);
    }
}

// Adds to the destination, so voices can share a buffer; that buffer has to be cleared before the
// first of them is mixed.
void mixc(int count, const float* source, float* destination, float gain) {
    for (int i = 0; i < count; ++i) {
        destination[i] += gain * source[i];
    }
}

// Samples are big-endian whatever the host's byte order: bytes FF 38 make 0xFF38, which the signed
// 16-bit cast turns into -200.
void decode16x87(int count, const uint8_t* source, float* destination) {
    for (int i = 0; i < count; ++i) {
        const auto value =
            static_cast<int16_t>(static_cast<uint16_t>(source[2 * i] << 8 | source[2 * i + 1]));
        destination[i] = static_cast<float>(value);
    }
}

// Needs a live engine. One block holds 12 bytes a bus as consecutive arrays of 4-byte entries:
// with 4 buses the active flags start at byte 16 and the holds at byte 32. Sizes are taken for at
// least one bus, so neither request is for 0 bytes.
int MIX_createFxglobals() {
    ac::System* system = SndEngine();
    const int buses = Buses();
    const size_t bytes = static_cast<size_t>(12 * std::max(buses, 1));
    gFxMems = system->Alloc(static_cast<ac::u32>(bytes), "Global FX mems", 16);
    fxBusesLinkList = static_cast<void**>(
        system->Alloc(static_cast<ac::u32>(sizeof(void*) * static_cast<size_t>(std::max(buses, 1))),
                      "Global FX mems", 16));
    // Both blocks or neither: whichever one succeeded is released, and the non-zero result makes
    // MIX_create give up the rest.
    if (gFxMems == nullptr || fxBusesLinkList == nullptr) {
        system->Free(gFxMems);
        system->Free(fxBusesLinkList);
        gFxMems = nullptr;
        fxBusesLinkList = nullptr;
        return kSndErrNoMemory;
    }
    std::memset(gFxMems, 0, bytes);
    std::memset(fxBusesLinkList, 0, sizeof(void*) * static_cast<size_t>(std::max(buses, 1)));
    // The pointers are native: the block holds them in its own layout.
    auto* base = static_cast<uint8_t*>(gFxMems);
    static_assert(sizeof(float*) <= 8);
    sndfx.busBuffers = nullptr;
    sndmix.busActive = reinterpret_cast<uint32_t*>(base + 4 * static_cast<size_t>(buses));
    sndmix.busHold = reinterpret_cast<float*>(base + 8 * static_cast<size_t>(buses));
    fxGlobalsCreated = true;
    return 0;
}

// busActive and busHold point into the block freed here, so they are cleared along with it;
// BusActive and MIX_stop test them for null.
void MIX_destroyFxglobals() {
    ac::System* system = SndEngine();
    if (!fxGlobalsCreated || system == nullptr) {
        return;
    }
    system->Free(gFxMems);
    gFxMems = nullptr;
    if (fxBusesLinkList != nullptr) {
        for (int bus = 0; bus < Buses(); ++bus) {
            void* block = fxBusesLinkList[bus];
            while (block != nullptr) {
                // The link is stored in the block itself, so it has to be read before the block is
                // freed.
                void* next = *static_cast<void**>(block);
                system->Free(block);
                block = next;
            }
        }
        system->Free(fxBusesLinkList);
        fxBusesLinkList = nullptr;
    }
    sndfx.busBuffers = nullptr;
    sndmix.busActive = nullptr;
    sndmix.busHold = nullptr;
    fxGlobalsCreated = false;
}

bool MIX_exists() {
    return gMixerBuilt;
}

// An existing mixer is torn down first, which ends its voices. The first failed allocation makes
// the later ones be skipped, and MIX_destroy then releases what was obtained. A null config or a
// missing engine gives the same error as a lack of memory.
int MIX_create(MIXCONFIG* config) {
    ac::System* system = SndEngine();
    if (config == nullptr || system == nullptr) {
        return kSndErrNoMemory;
    }
    if (gMixerBuilt) {
        MIX_destroy();
    }
    CODANew = &SNDI_New;
    CODADelete = &SNDI_Delete;
    Snd::Coda::gpMemCpy = &Aur9::Util::MemCpy;
    // The reset below would put the quality back to its default of 25 and lose a MIX_setquality
    // made before the mixer was built.
    const uint8_t quality = sndmix.quality;
    sndmix = SNDMIX{};
    sndmix.quality = quality;
    sndmix.sampleRate = static_cast<int32_t>(std::min<uint32_t>(config->sampleRate, 0x7FFFFFFF));
    sndmix.voiceFree = config->voiceFree;
    sndmix.voiceCount = config->mixedVoices;
    // At least one channel is kept, so a built mixer has output[0], the buffer MIX_audio tests.
    sndmix.outputChannels = static_cast<uint8_t>(std::clamp<int>(config->outputBuffers, 1, 6));
    sndmix.flags = config->flags;

    bool ok = true;
    system->Lock();
    ok = MIX_createFxglobals() == 0;
    for (int i = 0; i < 2 && ok; ++i) {
        sndmix.pingPongRaw[i] = system->Alloc(kMixPingPongBytes, "Mixer Ping Pong Temp Buf", 16);
        ok = sndmix.pingPongRaw[i] != nullptr;
        if (ok) {
            std::memset(sndmix.pingPongRaw[i], 0, kMixPingPongBytes);
            sndmix.pingPong[i] = Align(sndmix.pingPongRaw[i], 8);
        }
    }
    for (int c = 0; c < Outputs() && ok; ++c) {
        sndmix.outputRaw[c] = system->Alloc(kOutputBufferBytes, "Mixer Output Buffer", 16);
        ok = sndmix.outputRaw[c] != nullptr;
        if (ok) {
            sndmix.output[c] = Align(sndmix.outputRaw[c], 0);
            std::fill(sndmix.output[c], sndmix.output[c] + kMixSliceFrames, 0.0f);
        }
    }
    if (ok && sndmix.voiceCount != 0) {
        const int buses = Buses();
        // One block holds the voice records followed by the bus gains, with current and target
        // gains side by side for a voice. With 3 buses, voice 2 has its current gains from float
        // 12 and its targets from float 15.
        const size_t records = sizeof(SNDMIXVOICE) * sndmix.voiceCount;
        const size_t bytes = records + sizeof(float) * 2 * buses * sndmix.voiceCount;
        void* block = system->Alloc(static_cast<ac::u32>(bytes), "Mixer Voice State", 16);
        ok = block != nullptr;
        if (ok) {
            std::memset(block, 0, bytes);
            sndmix.voices = static_cast<SNDMIXVOICE*>(block);
            auto* gains = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + records);
            for (int v = 0; v < sndmix.voiceCount; ++v) {
                // Construction resets the record's gain pointers, so they are assigned after it.
                // The gains they point at keep the zeros of the memset.
                new (&sndmix.voices[v]) SNDMIXVOICE;
                sndmix.voices[v].busGain = gains + 2 * buses * v;
                sndmix.voices[v].targetBusGain = gains + 2 * buses * v + buses;
            }
        }
    }
    system->Unlock();
    // Set before the failure test because MIX_destroy returns at once while this is false, which
    // would leave the partial buffers allocated.
    gMixerBuilt = true;
    if (!ok) {
        // A mixer without its buffers mixes nothing.
        MIX_destroy();
        return kSndErrNoMemory;
    }
    // Six codec rows of three variants make 18 entries; MIX_playinit picks one and refuses to play
    // where the initialiser is null.
    for (int entry = 0; entry < kMixCodecRows * 3; ++entry) {
        sndmix.decoderInit[entry] = SFILTER_unpackinit(entry);
        sndmix.decoderSize[entry] = SFILTER_unpacksize(entry);
    }
    sndmix.mix = &mixc;
    sndmix.decode16 = &decode16x87;
    return 0;
}

// Voices are stopped first, while the gains and bus holds that MIX_stop reads still exist. Does
// nothing when no mixer is built, so a second call is harmless.
void MIX_destroy() {
    ac::System* system = SndEngine();
    if (!gMixerBuilt || system == nullptr) {
        return;
    }
    // Voices still playing end here: their nodes are freed and their
    // library channels told, so none stays taken by a voice that is gone.
    for (int v = 0; v < sndmix.voiceCount && sndmix.voices != nullptr; ++v) {
        if (sndmix.voices[v].state != 0) {
            MIX_stop(v);
            if (sndmix.voiceFree != nullptr) {
                sndmix.voiceFree(v);
            }
        }
    }
    system->Lock();
    MIX_destroyFxglobals();
    // The bus gains lie in the same block as the voice records and go with them.
    system->Free(sndmix.voices);
    sndmix.voices = nullptr;
    for (int i = 0; i < 2; ++i) {
        system->Free(sndmix.pingPongRaw[i]);
        sndmix.pingPongRaw[i] = nullptr;
        sndmix.pingPong[i] = nullptr;
    }
    for (int c = 0; c < kMaxOutputs; ++c) {
        system->Free(sndmix.outputRaw[c]);
        sndmix.outputRaw[c] = nullptr;
        sndmix.output[c] = nullptr;
    }
    system->Unlock();
    gMixerBuilt = false;
}

// Works with or without a mixer. The value is read when a voice's resampler is created, so a
// change leaves existing resamplers as they are.
void MIX_setquality(int quality) {
    sndmix.quality = static_cast<uint8_t>(std::clamp(quality, 0, 255));
}

// The voice must hold no chain, since its node pointers are overwritten without freeing anything.
// On success it is prepared but silent, and its pitch, filters and gains can be set before
// MIX_play.
int MIX_playinit(int voice, int codec, int playType, const void* data, int dataBytes,
                 const void* loopData, int loopBytes, const uint8_t* stretchMap,
                 int stretchMapBytes, int channelCount, int frameCount, int loopStart, int loopEnd,
                 int startParameter, int channelIndex) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr) {
        return -1;
    }
    v->head = nullptr;
    v->decoder = nullptr;
    v->stretch = nullptr;
    v->resampler = nullptr;
    v->lowpass = nullptr;
    v->highpass = nullptr;
    v->framePosition = nullptr;

    int row = -1;
    switch (codec) {
        case 7:
            row = 0;
            break;
        case 10:
            row = 1;
            break;
        case 4:
            row = 2;
            break;
        case 22:
            row = 3;
            break;
        default:
            break;
    }
    // Variant 0 is memory played once, 1 memory with a loop (a loop end above 0), 2 packets.
    int variant = 0;
    if (playType == kMixPlayMemory) {
        variant = loopEnd > 0 ? 1 : 0;
    } else if (playType == kMixPlayPacket) {
        variant = 2;
    }
    // Codec 10 is row 1, so a looped memory voice takes entry 1 * 3 + 1 = 4. An unknown codec
    // gives a negative entry, which is why the row is tested before the table is indexed.
    const int entry = row * 3 + variant;
    // Codecs without a decoder node (MPEG audio among them) leave the voice
    // free: it stays silent.
    if (row < 0 || sndmix.decoderInit[entry] == nullptr || SndEngine() == nullptr) {
        return -1;
    }
    void* block = SndEngine()->Alloc(sndmix.decoderSize[entry], "Mixer Decoder Instance Data", 16);
    if (block == nullptr) {
        return -1;
    }
    // A decoder's instance is larger or smaller by codec, with the common node at its start.
    // Construction covers that node; the zeros are for the decoder's own data behind it.
    std::memset(block, 0, sndmix.decoderSize[entry]);
    auto* node = new (block) SFILTERNODE;
    // The common fields are filled before the initialiser runs, so what it writes to the node is
    // not overwritten here.
    node->restore = nullptr;
    node->key = kMixKeyDecoder;
    node->port = static_cast<uint8_t>(channelIndex);
    UNPACKINITPARAMS params;
    params.data = data;
    params.loopData = loopData;
    params.channelCount = channelCount;
    params.frameCount = frameCount;
    params.loopStart = loopStart;
    params.loopEnd = loopEnd;
    params.voice = voice;
    params.dataBytes = dataBytes;
    params.loopBytes = loopBytes;
    params.startParameter = startParameter;
    params.framePosition = sndmix.decoderInit[entry](node, &params);
    v->framePosition = params.framePosition;
    v->decoder = node;
    SFILTER_add(&v->head, node);

    if (stretchMap != nullptr) {
        // A failed allocation is not an error: the voice is still prepared, and plays at its
        // normal speed.
        auto* stretch = NewNode<TIMESTRETCHSTATE>("Mixer Time Stretch Instance Data");
        if (stretch != nullptr) {
            // A packet-fed voice is gated by its packet player, which the
            // voice's master channel names.
            SFILTER_timestretchinit(stretch, stretchMap, stretchMapBytes,
                                    playType == kMixPlayPacket ? SNDDRV_getmastervoice(voice) : -1);
            stretch->restore = &SFILTER_timestretchrestore;
            stretch->key = kMixKeyStretch;
            stretch->port = static_cast<uint8_t>(channelIndex);
            v->stretch = stretch;
            SFILTER_add(&v->head, stretch);
        }
    }
    // Set last, once the chain is complete. MIX_audioslice passes over state 1, while the pitch
    // and filter setters already accept it.
    v->state = 1;
    return 0;
}

// Copies the targets into the current gains, so the voice starts at its set level instead of
// ramping up from what an earlier sound left. Accepts a prepared voice alone.
void MIX_play(int voice) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || v->state != 1) {
        return;
    }
    v->lastSample = 0.0f;
    v->gainsChanged = 0;
    for (int bus = 0; bus < Buses(); ++bus) {
        v->busGain[bus] = v->targetBusGain[bus];
    }
    for (int c = 0; c < Outputs(); ++c) {
        v->dryGain[c] = v->targetDryGain[c];
    }
    v->state = 2;
}

// Cutting a voice off would leave a step in the output, so its last sample times its current gains
// is added to the holds: 1000 at a gain of 0.5 adds 500. The next slice fades the holds out.
// Voices that stop together add up in one hold. The voiceFree callback is left to the caller.
void MIX_stop(int voice) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr) {
        return;
    }
    if (sndmix.busHold != nullptr) {
        for (int bus = 0; bus < Buses(); ++bus) {
            sndmix.busHold[bus] += v->lastSample * v->busGain[bus];
        }
    }
    for (int c = 0; c < Outputs(); ++c) {
        sndmix.channelHold[c] += v->lastSample * v->dryGain[c];
    }
    SFILTERNODE* node = v->head;
    while (node != nullptr) {
        // Walks from the head towards the decoder. The link is read and the node's restore step
        // run before its memory goes.
        SFILTERNODE* next = node->input1;
        SFILTER_restore(node);
        FreeNode(node);
        node = next;
    }
    v->head = nullptr;
    v->decoder = nullptr;
    v->stretch = nullptr;
    v->resampler = nullptr;
    v->lowpass = nullptr;
    v->highpass = nullptr;
    v->framePosition = nullptr;
    // Cleared so that stopping the voice again adds nothing more to the holds.
    v->lastSample = 0.0f;
    v->state = 0;
}

// Changes the target alone; the next slice of 16 frames or more ramps to it. Channels up to 5 are
// stored even when the mixer has fewer outputs, where they are not mixed.
void SNDMIX_setdrygain(int voice, int channel, float gain) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || channel < 0 || channel >= kMaxOutputs) {
        return;
    }
    v->targetDryGain[channel] = gain;
    v->gainsChanged = 1;
}

// The bus is checked against Buses() because the gain arrays have just that many entries for a
// voice.
void SNDMIX_setwetgain(int voice, int bus, float gain) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || bus < 0 || bus >= Buses()) {
        return;
    }
    v->targetBusGain[bus] = gain;
    v->gainsChanged = 1;
}

// A free voice is refused: a filter added to it would form a chain with no decoder. Below 1 Hz the
// filter is taken out of the chain, not merely opened.
void MIX_sethighpass(int voice, int hz) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || v->state == 0) {
        return;
    }
    if (hz < 1) {
        if (v->highpass != nullptr) {
            SFILTER_remove(&v->head, v->highpass);
            FreeNode(v->highpass);
            v->highpass = nullptr;
        }
        return;
    }
    // The node is made on first use; later calls retune the one already in the chain.
    if (v->highpass == nullptr) {
        auto* node = NewNode<FIR8STATE>("Highpass Filter State");
        if (node == nullptr) {
            return;
        }
        SFILTER_createhpfFIR8(node);
        node->key = kMixKeyHighpass;
        node->port = 0;
        v->highpass = node;
        SFILTER_add(&v->head, node);
    }
    // Both frequencies are passed times 256: 1000 Hz becomes 256000 and a rate of 44100 becomes
    // 11289600. The 64-bit product is capped before narrowing, so a huge value can't turn
    // negative.
    const int64_t cutoff = std::min<int64_t>(static_cast<int64_t>(hz) * 256, 0x7FFFFFFF);
    const int32_t params[2] = {
        static_cast<int32_t>(cutoff),
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(Rate()) * 256, 0x7FFFFFFF))};
    SFILTER_modifyHPFFIR8(v->highpass, params);
}

// `k` is a fraction of half the sample rate. From 1.0 up there is nothing to cut and the filter is
// removed.
void MIX_setlowpass(int voice, float k) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || v->state == 0) {
        return;
    }
    // Written as a negation so that a NaN also lands here and never reaches the filter.
    if (!(k < 1.0f)) {
        if (v->lowpass != nullptr) {
            SFILTER_remove(&v->head, v->lowpass);
            FreeNode(v->lowpass);
            v->lowpass = nullptr;
        }
        return;
    }
    if (v->lowpass == nullptr) {
        auto* node = NewNode<LPFRCSTATE>("Mixer Lowpass Filter State");
        if (node == nullptr) {
            return;
        }
        SFILTER_createlpfRC(node);
        node->key = kMixKeyLowpass;
        node->port = 0;
        v->lowpass = node;
        SFILTER_add(&v->head, node);
    }
    const int rate = Rate();
    // Times 128 is half the rate times 256: k = 0.5 at 48000 gives 24000 * 128 = 3072000, which is
    // 12000 Hz on the same scale as the rate beside it.
    const int32_t params[3] = {
        static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(ac::FToI::Round(k * static_cast<float>(rate))) * 128, INT32_MIN,
            INT32_MAX)),
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(rate) * 256, INT32_MAX)), 256};
    SFILTER_modifyLPFRC(v->lowpass, params);
}

// The resampler is added by the first call and stays until the voice stops, with the quality it
// was made with; later calls change its pitch field alone.
void MIX_setpitch(int voice, int pitch) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || v->state == 0) {
        return;
    }
    pitch = std::clamp(pitch, 0, kMaxPitch);
    if (v->resampler == nullptr) {
        auto* node = NewNode<RSFSTATE>("Resample Filter State");
        if (node == nullptr) {
            return;
        }
        SFILTER_rsfinit(node, 0, sndmix.quality >= 50 ? 1 : 0);
        node->key = kMixKeyResampler;
        node->port = 0;
        v->resampler = node;
        SFILTER_add(&v->head, node);
    }
    v->resampler->pitch = static_cast<uint32_t>(pitch);
}

// 4096 stands for normal, so 6144 gives 1.5. Voices prepared without a stretch map are left alone.
void MIX_settimemult(int voice, int multiplier) {
    SNDMIXVOICE* v = Voice(voice);
    if (v == nullptr || v->stretch == nullptr || v->state == 0) {
        return;
    }
    v->stretch->multiplier = static_cast<float>(multiplier) / 4096.0f;
}

// Dividing by 17 keeps both end gains out of the 16 frames: from 0 to 1 they get 1/17 up to 16/17,
// and the frame after the ramp takes the full 1.
void MIXI_interpolatemix(const float* source, float* destination, float from, float to) {
    const float step = (to - from) / 17.0f;
    for (int i = 0; i < kMixRampFrames; ++i) {
        destination[i] += source[i] * (from + static_cast<float>(i + 1) * step);
    }
}

// Fades a stopped voice's level out over 16 frames: a hold of 1700 adds 1600, 1500 and so on down
// to 100. The hold is then cleared so it is not played twice. The destination needs room for all
// 16 frames.
void MIXI_interpolateto0(float* hold, float* destination) {
    for (int i = 0; i < kMixRampFrames; ++i) {
        destination[i] += *hold * static_cast<float>(16 - i) / 17.0f;
    }
    *hold = 0.0f;
}

// Renders the first 16 frames of a slice with gains moving to their targets. Returns the frames
// mixed, which the caller uses as the offset for the rest.
int SNDMIXI_volramp(SNDMIXVOICE* voice) {
    float* a = sndmix.pingPong[0];
    float* b = sndmix.pingPong[1];
    const int result = voice->head->process(voice->head, kMixRampFrames, a, b, 0);
    const int buses = Buses();
    // Nothing was rendered, so there is nothing to smooth and the gains jump. Returning 0 makes
    // the caller ask the chain for the whole slice, and that answer decides whether the voice
    // ends.
    if (result <= 0) {
        for (int bus = 0; bus < buses; ++bus) {
            voice->busGain[bus] = voice->targetBusGain[bus];
        }
        for (int c = 0; c < kMaxOutputs; ++c) {
            voice->dryGain[c] = voice->targetDryGain[c];
        }
        return 0;
    }
    voice->lastSample = b[kMixRampFrames - 1];
    for (int bus = 0; bus < buses; ++bus) {
        if (!BusActive(bus)) {
            continue;
        }
        float* destination = sndfx.busBuffers[bus];
        // A moved gain is ramped, a steady one mixed flat, and a steady zero skipped. Storing the
        // target afterwards makes the next ramp start where this one ended.
        if (voice->busGain[bus] != voice->targetBusGain[bus]) {
            MIXI_interpolatemix(b, destination, voice->busGain[bus], voice->targetBusGain[bus]);
            voice->busGain[bus] = voice->targetBusGain[bus];
        } else if (voice->targetBusGain[bus] != 0.0f) {
            sndmix.mix(kMixRampFrames, b, destination, voice->targetBusGain[bus]);
        }
    }
    for (int c = 0; c < Outputs(); ++c) {
        if (voice->dryGain[c] != voice->targetDryGain[c]) {
            MIXI_interpolatemix(b, sndmix.output[c], voice->dryGain[c], voice->targetDryGain[c]);
            voice->dryGain[c] = voice->targetDryGain[c];
        } else if (voice->targetDryGain[c] != 0.0f) {
            sndmix.mix(kMixRampFrames, b, sndmix.output[c], voice->targetDryGain[c]);
        }
    }
    return kMixRampFrames;
}

// Fades of stopped voices go in first, then the playing voices, then the post-mix hook, and last
// the scaled copy to the caller. Output buffers are cleared here, bus buffers are not. A voice
// that ends during the slice fills the holds too late for it, so its fade comes in the next slice.
void MIX_audioslice(float** outputs, int frames) {
    frames = std::clamp(frames, 0, kMixSliceFrames);
    const int buses = Buses();
    for (int bus = 0; bus < buses; ++bus) {
        if (BusActive(bus) && sndmix.busHold[bus] != 0.0f) {
            MIXI_interpolateto0(&sndmix.busHold[bus], sndfx.busBuffers[bus]);
        }
    }
    for (int c = 0; c < Outputs(); ++c) {
        std::fill(sndmix.output[c], sndmix.output[c] + frames, 0.0f);
        if (sndmix.channelHold[c] != 0.0f) {
            MIXI_interpolateto0(&sndmix.channelHold[c], sndmix.output[c]);
        }
    }
    for (int index = 0; index < sndmix.voiceCount && sndmix.voices != nullptr; ++index) {
        SNDMIXVOICE* voice = &sndmix.voices[index];
        if (voice->state != 2 || voice->head == nullptr) {
            continue;
        }
        int done = 0;
        // The ramp needs 16 frames; a shorter slice leaves it for the next.
        if (voice->gainsChanged && frames >= kMixRampFrames) {
            done = SNDMIXI_volramp(voice);
            voice->gainsChanged = 0;
        }
        // After a ramp in a 512-frame slice, 496 frames remain, and they are mixed from frame 16
        // on.
        const int remaining = frames - done;
        if (remaining <= 0) {
            continue;
        }
        float* b = sndmix.pingPong[1];
        const int result = voice->head->process(voice->head, remaining, sndmix.pingPong[0], b, 0);
        // A negative result ends the voice. It is stopped before the callback, so the callback
        // finds it already free.
        if (result < 0) {
            MIX_stop(index);
            if (sndmix.voiceFree != nullptr) {
                sndmix.voiceFree(index);
            }
            continue;
        }
        // Nothing to mix this time; the voice stays in play and is asked again next slice.
        if (result == 0) {
            continue;
        }
        // A positive result means the block is filled: nodes that deliver
        // part of it zero the rest, and some answer 1 for a whole block.
        // The last sample is the last one the chain counted.
        voice->lastSample = b[std::min(result, remaining) - 1];
        for (int c = 0; c < Outputs(); ++c) {
            if (voice->targetDryGain[c] != 0.0f) {
                sndmix.mix(remaining, b, sndmix.output[c] + done, voice->targetDryGain[c]);
            }
        }
        for (int bus = 0; bus < buses; ++bus) {
            if (BusActive(bus) && voice->targetBusGain[bus] != 0.0f) {
                sndmix.mix(remaining, b, sndfx.busBuffers[bus] + done, voice->targetBusGain[bus]);
                sndfx.status = 0;
            }
        }
    }
    // Runs between mixing and the copy, so a hook that changes the output buffers is heard in this
    // slice.
    if (sndmix.postMix != nullptr) {
        sndmix.postMix(frames);
    }
    for (int c = 0; c < Outputs(); ++c) {
        if (outputs[c] == nullptr) {
            continue;
        }
        // Brings the 16-bit scale to about 1.0: 32767 * 3.05e-05 is 0.9994. Nothing is clamped, so
        // loud mixes can pass 1.0.
        for (int i = 0; i < frames; ++i) {
            outputs[c][i] = sndmix.output[c][i] * kMixOutputScale;
        }
    }
}

// Splits a request into slices: 1200 samples become 512, 512 and 176. Channels beyond the mixer's
// count get no target and are not written once a mixer exists.
void MIX_audio(void** outputs, int samples) {
    if (outputs == nullptr || samples <= 0) {
        return;
    }
    float* targets[kMaxOutputs] = {};
    for (int c = 0; c < kMaxOutputs; ++c) {
        targets[c] = c < Outputs() ? static_cast<float*>(outputs[c]) : nullptr;
    }
    if (!gMixerBuilt || sndmix.output[0] == nullptr) {
        // No mixer: silence.
        for (int c = 0; c < kAur9OutputChannels; ++c) {
            if (outputs[c] != nullptr) {
                std::memset(outputs[c], 0, static_cast<size_t>(samples) * sizeof(float));
            }
        }
        return;
    }
    while (samples > 0) {
        const int slice = std::min(samples, kMixSliceFrames);
        MIX_audioslice(targets, slice);
        for (float*& target : targets) {
            // Moves on by a full slice even after a short one; that is the last slice, so the
            // pointer is not used again.
            if (target != nullptr) {
                target += kMixSliceFrames;
            }
        }
        samples -= kMixSliceFrames;
    }
}
