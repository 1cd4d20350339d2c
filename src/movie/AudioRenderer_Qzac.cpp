/*
 * Plays a movie's decoded PCM through an audio-engine voice and tells the player where playback
 * stands and when it has ended. Init builds the packet ring and the voice; Begin starts the
 * PacketPlayer and registers a timer. From then on the timer moves packets round the ring: it
 * reclaims those already played, has the decode callback fill free ones and submits them in the
 * same order. The system lock covers calls into the engine, while mMutex covers the expected
 * length and the finished flag. Teardown goes timer, voice, packets, because the first two still
 * use the packets.
 */
#include "movie/AudioRenderer_Qzac.h"

#include <cstdint>
#include <new>

#include "audio/engine/Decoder.h"
#include "audio/engine/GainFader.h"
#include "audio/engine/Param.h"
#include "audio/engine/ParamInit.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/ThreadTypes.h"
#include "movie/FormatIds.h"

namespace qz::movie {

namespace ac = qz::audio::core;

namespace {

// Volume changes, pauses and resumes ramp over 20 ms, since a sudden jump in gain is heard as a
// click.
constexpr float kFadeSeconds = 0.02f;
// Must match the id list in Init, which also picks plug-ins out of the finished voice by position:
// 0, 2, 3 and 4.
constexpr uint32_t kChainLength = 5;

uint32_t RendererSize() {
    return sizeof(AudioRenderer_Qzac);
}

// These are the formats of the movie's sound before decoding; the packets hold 16-bit samples
// whichever of them it is.
bool RendererFormatSupported(uint32_t format) {
    return format == AUDIO_FORMAT_GUID_MSIMAADPCM || format == AUDIO_FORMAT_GUID_FLVIMAADPCM ||
           format == AUDIO_FORMAT_GUID_PCM || format == AUDIO_FORMAT_GUID_JXXA_BLK ||
           format == AUDIO_FORMAT_GUID_JXLAYER3;
}

// The memory must hold RendererSize() bytes. When Init fails the object is still constructed
// there, so its destructor remains to be run.
bool CreateRenderer(void* memory, AudioRendererInitParams* params) {
    auto* renderer = new (memory) AudioRenderer_Qzac(params->mpSystem);
    return renderer->Init(params->mpAllocator, params->mSampleRate, params->mChannels,
                          params->mLength);
}

const AudioRendererDesc kRendererDesc = {&RendererSize, &RendererFormatSupported, &CreateRenderer};

// The integer part, for the end test's whole milliseconds.
int64_t Whole(double value) {
    // A NaN is unequal to itself, and casting it or a value beyond the int64_t range is undefined,
    // so both are caught before the cast. Large values clamp to the nearest end; a NaN gives
    // INT64_MIN.
    if (!(value == value) || value > 9.0e18 || value < -9.0e18) {
        return value > 0 ? INT64_MAX : INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

const AudioRendererDesc* AudioRenderer_Qzac::GetRendererDesc() {
    return &kRendererDesc;
}

// ---------------------------------------------------------------------------
// Packet ring

bool AudioRenderer_Qzac::PacketManager::Init(ICoreAllocator* allocator, uint32_t count,
                                             uint32_t framesPerPacket, uint32_t channels) {
    void* packets = allocator->Alloc(sizeof(ac::Packet) * count, "PacketManager packets.", 1,
                                     alignof(ac::Packet), 0);
    void* buffers =
        allocator->Alloc(sizeof(void*) * count, "PacketManager packet data", 1, alignof(void*), 0);
    if (packets == nullptr || buffers == nullptr) {
        allocator->Free(packets, 0);
        allocator->Free(buffers, 0);
        return false;
    }
    mpPackets = static_cast<ac::Packet*>(packets);
    mpBuffers = static_cast<void**>(buffers);
    mCount = count;
    mFramesPerPacket = framesPerPacket;
    mInUse = mNextFree = mOldest = 0;
    // Widened to size_t before multiplying. At 48000 Hz in stereo a packet has 3000 frames, so
    // 3000 * 2 * 2 = 12000 bytes.
    const size_t bytes = size_t{framesPerPacket} * channels * sizeof(int16_t);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        new (&mpPackets[i]) ac::Packet();
        // After a failed allocation the loop goes on with null buffers, so that all the packets
        // are constructed and all the table entries set by the time Shutdown walks them.
        mpBuffers[i] = ok ? allocator->Alloc(bytes, "PacketManager packet data", 1) : nullptr;
        ok = ok && mpBuffers[i] != nullptr;
        mpPackets[i].SetData(framesPerPacket, mpBuffers[i], 0);
    }
    if (!ok) {
        Shutdown(allocator);
    }
    return ok;
}

// Buffers and packets go before the two tables that lead to them. The null check makes a repeated
// call, or one after a failed Init, do nothing.
void AudioRenderer_Qzac::PacketManager::Shutdown(ICoreAllocator* allocator) {
    if (mpPackets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mpBuffers[i] != nullptr) {
            allocator->Free(mpBuffers[i], 0);
        }
        mpPackets[i].~Packet();
    }
    allocator->Free(mpBuffers, 0);
    allocator->Free(mpPackets, 0);
    mpPackets = nullptr;
    mpBuffers = nullptr;
    mCount = mInUse = mNextFree = mOldest = 0;
}

// Claims the packet at once, so a caller that then leaves it unsubmitted still has it counted as
// in use until it becomes the oldest and is released. Null means the ring is full or was never set
// up.
ac::Packet* AudioRenderer_Qzac::PacketManager::GetNextFreePacket() {
    if (mpPackets == nullptr || mInUse == mCount) {
        return nullptr;
    }
    ac::Packet* packet = &mpPackets[mNextFree];
    mNextFree = (mNextFree + 1) % mCount;
    ++mInUse;
    return packet;
}

ac::Packet* AudioRenderer_Qzac::PacketManager::GetOldestPacket() {
    return mInUse == 0 ? nullptr : &mpPackets[mOldest];
}

void AudioRenderer_Qzac::PacketManager::ReleaseOldestPacket() {
    if (mInUse == 0) {
        return;
    }
    // The timer shortens a packet to the frames the decoder wrote; this puts back the full
    // capacity for its next use.
    mpPackets[mOldest].SetData(mFramesPerPacket, mpBuffers[mOldest], 0);
    mOldest = (mOldest + 1) % mCount;
    --mInUse;
}

// ---------------------------------------------------------------------------
// Renderer

AudioRenderer_Qzac::AudioRenderer_Qzac(ac::System* system) : mpSystem(system) {
    if (system == nullptr) {
        return;
    }
    // Init looks these descriptors up by id, so they have to be registered first. The other three
    // plug-ins of the chain are not registered here, and Init fails if the registry lacks them.
    system->Lock();
    if (ac::PlugInRegistry* registry = system->GetPlugInRegistry()) {
        registry->RegisterPlugInRunTime(ac::GainFader::GetPlugInDescRunTime());
        registry->RegisterPlugInRunTime(ac::PacketPlayer::GetPlugInDescRunTime());
    }
    if (ac::DecoderRegistry* decoders = system->GetDecoderRegistry()) {
        decoders->RegisterDecoder(ac::Pcm16LittleDec::GetDecoderDesc());
    }
    system->Unlock();
}

// The order matters: without the timer nothing new is submitted, without the voice nothing reads
// the packets, and only then is their memory freed.
AudioRenderer_Qzac::~AudioRenderer_Qzac() {
    if (mpSystem != nullptr && mTimerRegistered != 0) {
        // The player stops the renderer first; a timer left behind would run
        // on a renderer that no longer exists.
        mpSystem->Lock();
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
        mpSystem->Unlock();
    }
    ReleaseVoice();
    if (mpAllocator != nullptr) {
        mPackets.Shutdown(mpAllocator);
    }
}

void AudioRenderer_Qzac::ReleaseVoice() {
    if (mpSystem == nullptr || mpVoice == nullptr) {
        return;
    }
    // The PacketPlayer may read any queued packet until the voice is gone:
    // post the release (again, if the command buffer was full) and wait for
    // the pass that executes it before the packets are freed.
    uint32_t pass = 0;
    for (;;) {
        mpSystem->Lock();
        // A changed drop count after Release means the command was not queued. Both reads and the
        // pass number are taken under one lock, so they belong to this post.
        const uint32_t dropped = mpSystem->mCommandsDropped;
        mpVoice->Release();
        const bool posted = mpSystem->mCommandsDropped == dropped;
        pass = mpSystem->GetCommandPass();
        mpSystem->Unlock();
        if (posted) {
            break;
        }
        // Sleeps with the lock released, so that the audio thread can run and drain the command
        // buffer.
        JX::Thread::ThreadSleep(1);
    }
    for (;;) {
        mpSystem->Lock();
        const bool complete = mpSystem->IsCommandComplete(pass);
        mpSystem->Unlock();
        if (complete) {
            break;
        }
        JX::Thread::ThreadSleep(1);
    }
    mpVoice = nullptr;
    mpPacketPlayer = mpGainFader = mpResample = nullptr;
}

bool AudioRenderer_Qzac::Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
                              float length) {
    mpAllocator = allocator;
    mSampleRate = sampleRate;
    mChannels = channels;
    mLength = length;
    // The chain stores the channel count in a byte, hence the limit of 255. A rate under 16 Hz
    // would give packets of no frames, and an existing voice means Init has already succeeded.
    if (allocator == nullptr || mpSystem == nullptr || channels == 0 || channels > 255 ||
        sampleRate / 16 == 0 || mpVoice != nullptr) {
        return false;
    }
    // At 48000 Hz this is 32 packets of 3000 frames, or two seconds of sound.
    if (!mPackets.Init(allocator, kPacketCount, sampleRate / 16, channels)) {
        return false;
    }

    mpSystem->Lock();
    ac::PlugInRegistry* registry = mpSystem->GetPlugInRegistry();
    ac::PlugInConfig1 chain[kChainLength];
    const uint32_t ids[kChainLength] = {
        ac::PacketPlayer::GetPlugInDescRunTime()->mId, ac::MakePlugInId('R', 'c', 'h', '0'),
        ac::MakePlugInId('R', 's', 'p', '0'), ac::MakePlugInId('G', 'a', 'F', '0'),
        ac::MakePlugInId('S', 'e', 'n', '0')};
    bool complete = registry != nullptr;
    // One missing plug-in stops the loop, and no voice is created from a partly filled chain.
    for (uint32_t i = 0; i < kChainLength && complete; ++i) {
        chain[i].mpDesc = registry->GetPlugInHandle(ids[i]);
        chain[i].mChannels = static_cast<ac::u8>(channels);
        complete = chain[i].mpDesc != nullptr;
    }
    if (complete) {
        mpVoice = ac::Voice::CreateInstanceBody(mpSystem, 0, kChainLength, chain, false);
    }
    if (mpVoice != nullptr) {
        mpVoice->mpName = "QZMovie Voice";
        ac::Param master = ac::Param::FromPointer(mpSystem->GetMasteringSubMix());
        // Position 4 is the send; this points it at the mastering submix.
        mpVoice->GetPlugIn(4)->Event1(0, &master);
        mpPacketPlayer = mpVoice->GetPlugIn(0);
        mpResample = mpVoice->GetPlugIn(2);
        mpGainFader = mpVoice->GetPlugIn(3);
    }
    mpSystem->Unlock();
    if (mpVoice == nullptr) {
        // Gives the ring back, so a failed Init keeps no packet memory.
        mPackets.Shutdown(allocator);
        return false;
    }
    return true;
}

float AudioRenderer_Qzac::GetRenderingDelay() {
    return 0.0f;
}

// The PacketPlayer reports seconds and the caller gets milliseconds: 1.5 becomes 1500. Without a
// voice the result is -1.
float AudioRenderer_Qzac::GetRenderingPosition() {
    if (mpPacketPlayer == nullptr) {
        return -1.0f;
    }
    double seconds = 0.0;
    mpSystem->Lock();
    mpPacketPlayer->GetAttribute(0, &seconds);
    mpSystem->Unlock();
    return static_cast<float>(seconds * 1000.0);
}

// Clearing the flag lets the finished callback fire again at the new end. Both change under the
// mutex, so the timer cannot signal on the old length in between.
void AudioRenderer_Qzac::AddAudioLength(float seconds) {
    mMutex.Lock();
    mLength += seconds;
    mFinishedSignalled = 0;
    mMutex.Unlock();
}

// The timer reads both pointers whenever it runs, so set them before Begin. With a null callback
// no packet is reclaimed or filled.
void AudioRenderer_Qzac::SetAudioDecodeCallback(AudioDecodeCallback callback,
                                                IAudioDecoder* decoder) {
    mpDecodeCallback = callback;
    mpDecoder = decoder;
}

// With a null callback neither end test applies, and the timer goes on refilling past the expected
// length.
void AudioRenderer_Qzac::SetAudioFinishedCallback(AudioFinishedCallback callback, void* user) {
    mpFinishedCallback = callback;
    mpFinishedUser = user;
}

// The caller holds the system lock and has made sure there is a voice. Slot 0 keeps the value
// InitEventParams gave it.
void AudioRenderer_Qzac::Fade(float seconds, float target) {
    ac::Param params[ac::kMaxLocalParams];
    ac::InitEventParams(mpSystem, ac::GainFader::GetPlugInDescRunTime(), 0, params);
    params[1] = ac::Param::FromFloat(seconds);
    params[2] = ac::Param::FromFloat(target);
    params[3] = ac::Param::FromFloat(0.0f);
    mpGainFader->Event1(0, params);
}

void AudioRenderer_Qzac::SetVolume(float volume) {
    // Stored even without a voice, because GetVolume returns it and Resume fades back to it.
    mVolume = volume;
    if (mpGainFader == nullptr) {
        return;
    }
    mpSystem->Lock();
    Fade(kFadeSeconds, volume);
    mpSystem->Unlock();
}

float AudioRenderer_Qzac::GetVolume() {
    return mVolume;
}

void AudioRenderer_Qzac::Begin() {
    if (mpPacketPlayer == nullptr) {
        return;
    }
    mpSystem->Lock();
    ac::Param play[3] = {ac::Param::FromFloat(0.0f),
                         ac::Param::FromFloat(static_cast<float>(mSampleRate)),
                         ac::Param::FromFloat(static_cast<float>(mChannels))};
    mpPacketPlayer->Event1(ac::PacketPlayer::kEventPlay, play);
    // AddTimer returns 0 on success. The flag keeps a second Begin from adding the same handle
    // twice, though the play event is sent again.
    if (mTimerRegistered == 0 && mpSystem->mTimerManager.AddTimer(
                                     &mTimer, &RoVuvodIdazTimer, this, "QZMovie audiorenderer_qzac",
                                     ac::kTimerStageBeforeCommands, ac::kTimerHidden) == 0) {
        mTimerRegistered = 1;
    }
    mpSystem->Unlock();
}

// Fades to silence without touching mVolume, which Resume needs. The timer stays registered, so
// the ring goes on being topped up until it is full.
void AudioRenderer_Qzac::Pause() {
    if (mpResample == nullptr) {
        return;
    }
    mpSystem->Lock();
    mpResample->SetAttribute(0, 0.0f);
    Fade(kFadeSeconds, 0.0f);
    mpSystem->Unlock();
}

void AudioRenderer_Qzac::Resume() {
    if (mpResample == nullptr) {
        return;
    }
    mpSystem->Lock();
    mpResample->SetAttribute(0, 1.0f);
    Fade(kFadeSeconds, mVolume);
    mpSystem->Unlock();
}

// The timer goes first, under the same lock as the stop event, so no refill can follow the stop.
// Voice and packets stay until destruction.
void AudioRenderer_Qzac::Stop() {
    if (mpSystem == nullptr) {
        return;
    }
    mpSystem->Lock();
    if (mTimerRegistered != 0) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
    if (mpPacketPlayer != nullptr) {
        mpPacketPlayer->Event1(ac::PacketPlayer::kEventStop, nullptr);
    }
    mpSystem->Unlock();
}

// The callback runs with mMutex held and the flag is set after it returns, so AddAudioLength
// should not be called from inside it. Callers check the callback for null.
void AudioRenderer_Qzac::SignalFinishedLocked() {
    if (mFinishedSignalled == 0) {
        mpFinishedCallback(mpFinishedUser);
    }
    mFinishedSignalled = 1;
}

// The second parameter carries the answer back: it goes in as 0 and counts as done only if the
// PacketPlayer has set it to 1.
bool AudioRenderer_Qzac::IsPacketDone(const ac::Packet* packet) {
    ac::Param query[2] = {ac::Param::FromPointer(packet), ac::Param::FromFloat(0.0f)};
    mpSystem->Lock();
    mpPacketPlayer->Event1(ac::PacketPlayer::kEventIsPacketDone, query);
    mpSystem->Unlock();
    return query[1].GetFloat() == 1.0f;
}

// Works in three steps: test for the end, release played packets, refill.
void AudioRenderer_Qzac::RoVuvodIdazTimer(void* context, float) {
    auto* self = static_cast<AudioRenderer_Qzac*>(context);
    if (self->mpPacketPlayer == nullptr) {
        return;
    }
    // End of the sound: once per extension of the expected length.
    const double position = self->GetRenderingPosition();
    // The added millisecond lets the end count slightly early. For a length of 2.5 s, a position
    // of 2499.2 ms gives 2500 >= 2500 and ends the sound, while 2498.9 gives 2499 and does not.
    if (self->mpFinishedCallback != nullptr &&
        Whole(position + 1.0) >= Whole(1000.0 * static_cast<double>(self->mLength))) {
        self->mMutex.Lock();
        // Tested again under the mutex, as AddAudioLength may have extended the length since the
        // first look.
        if (Whole(position + 1.0) >= Whole(1000.0 * static_cast<double>(self->mLength))) {
            self->SignalFinishedLocked();
            self->mMutex.Unlock();
            return;
        }
        self->mMutex.Unlock();
    }
    if (self->mpDecodeCallback == nullptr) {
        return;
    }
    // Packets play in ring order, so the first one not done ends the search.
    while (ac::Packet* oldest = self->mPackets.GetOldestPacket()) {
        if (!self->IsPacketDone(oldest)) {
            break;
        }
        self->mPackets.ReleaseOldestPacket();
    }
    // Six packets are 0.375 s of sound, which bounds the decoding done in one run; an empty ring
    // of 32 takes six runs to fill.
    for (uint32_t submitted = 0; submitted < kRefillPerPass; ++submitted) {
        ac::Packet* packet = self->mPackets.GetNextFreePacket();
        if (packet == nullptr) {
            return;
        }
        AudioRenderable block;
        block.mpData = const_cast<void*>(packet->mpData);
        block.mSampleFrameCount = self->mPackets.GetFramesPerPacket();
        // Overrides the default of 1, so that the bits found after the call are the decoder's own.
        block.mFlags = 0;
        AudioRenderable* pointer = &block;
        self->mpDecodeCallback(&pointer, self->mpDecoder);
        if (block.mSampleFrameCount == 0) {
            // Starved: the unsubmitted packet is released in turn, as the
            // PacketPlayer reports a packet it does not hold as done. When
            // the decoder has no more sound at all and that packet is the
            // only one left, everything it gave has played: the sound ends
            // here, however short of its expected length (a stream cut
            // short).
            if ((block.mFlags & AudioRenderable::kFlagSoundEnded) != 0 &&
                self->mPackets.GetPacketsInUse() == 1 && self->mpFinishedCallback != nullptr) {
                self->mMutex.Lock();
                self->SignalFinishedLocked();
                self->mMutex.Unlock();
            }
            return;
        }
        // A short decode, say 1200 of 3000 frames, must be submitted at its real length or stale
        // samples would play after it.
        packet->SetData(block.mSampleFrameCount, packet->mpData, 0);
        ac::Param param = ac::Param::FromPointer(packet);
        self->mpSystem->Lock();
        self->mpPacketPlayer->Event1(ac::PacketPlayer::kEventSubmit, &param);
        self->mpSystem->Unlock();
    }
}

}  // namespace qz::movie
