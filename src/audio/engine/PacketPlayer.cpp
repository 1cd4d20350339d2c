#include "audio/engine/PacketPlayer.h"

#include <algorithm>
#include <new>

#include "audio/engine/Decoder.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlayerOutput.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

constexpr u32 kPieceAlignment = 8;

constexpr auto Report = &ReportOutput;

// Truncates an event's float to a small whole number; NaN and negatives
// give 0.
u32 WholeFrom(float value, u32 highest) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= static_cast<float>(highest) ? highest : static_cast<u32>(value);
}

}  // namespace

const u32 PacketPlayer::sDecoderGuidLut[kCodecCount] = {kCodecPcm16Little, kCodecPcmFloatNative};
Packet PacketPlayer::sPendingSubmission;

void PacketQueue::Enqueue(Packet* packet) {
    packet->mpNext = nullptr;
    if (mpLast != nullptr) {
        mpLast->mpNext = packet;
    } else {
        mpFirst = packet;
    }
    mpLast = packet;
}

Packet* PacketQueue::Dequeue() {
    Packet* packet = mpFirst;
    if (packet != nullptr) {
        mpFirst = packet->mpNext;
        if (mpFirst == nullptr) {
            mpLast = nullptr;
        }
    }
    return packet;
}

bool PacketQueue::Holds(const Packet* packet) const {
    for (const Packet* p = mpFirst; p != nullptr; p = p->mpNext) {
        if (p == packet) {
            return true;
        }
    }
    return false;
}

struct PacketPlayer::PlayCommand : Command {
    PacketPlayer* mpPlayer;
    float mCodec;
    float mRate;
    float mChannels;
};

struct PacketPlayer::StopCommand : Command {
    PacketPlayer* mpPlayer;
};

struct PacketPlayer::SubmitCommand : Command {
    PacketPlayer* mpPlayer;
    Packet* mpPacket;
};

PlugInDescRunTime* PacketPlayer::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        // Attribute: position in seconds.
        MakeParameter(kParamDouble, 0.0, 0.0, 2251799813685248.0, kParameterOut),
        // Play: codec index, sample rate, channels.
        MakeParameter(kParamFloat, 1.0, 0.0, 1.0),
        MakeParameter(kParamWhole, 48000.0, 0.0, 192000.0),
        MakeParameter(kParamWhole, 1.0, 0.0, 6.0),
        // Submit: the packet.
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        // IsPacketDone: the packet, the answer.
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0, kParameterOut),
    };
    static const PlugInEventDesc events[] = {{3, 0}, {0, 0}, {1, 0}, {2, 0}};
    static PlugInDescRunTime desc = MakePlayerDesc<PacketPlayer>(
        "PacketPlayer", MakePlugInId('P', 'P', 'l', '0'), parameters, events, 0, 1, 4);
    return &desc;
}

u32 PacketPlayer::GetSize(const PlugInConfig1* config) {
    return PlayerWithLastSamplesSize(sizeof(PacketPlayer), config->mChannels, kPieceAlignment);
}

int PacketPlayer::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    PacketPlayer* player = PlugIn::Construct<PacketPlayer>(plugIn);
    player->mpAttributes = player->mAttributeValues;
    DefaultAttributes(player->mpDesc, player->mAttributeValues);
    player->mConfiguredChannels = player->mChannels;
    u8* cursor = reinterpret_cast<u8*>(player);
    player->mpLastSamples =
        PlaceLastSamples(cursor, sizeof(PacketPlayer), player->mChannels, kPieceAlignment);

    void* external =
        player->mpSystem->Alloc(sizeof(External), "PacketPlayer RequestExternal array", 16);
    if (external == nullptr) {
        return 0;
    }
    player->mpExternal = new (external) External;
    player->mOutputRate = player->mpSystem->mSampleRate;
    if (player->mpSystem->mTimerManager.AddTimer(&player->mTimer, &QzacTimerClient, player,
                                                 "PacketPlayer", kTimerStageAfterCommands,
                                                 kTimerHidden) != 0) {
        return 0;
    }
    player->mTimerRegistered = 1;
    return 1;
}

void PacketPlayer::ReleaseEvent() {
    ReleaseDecoder();
    if (mTimerRegistered != 0) {
        mpSystem->mTimerManager.RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
    if (mpExternal != nullptr) {
        mpSystem->Free(mpExternal);
        mpExternal = nullptr;
    }
}

int PacketPlayer::PreProcess(PlugIn* plugIn, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    static_cast<PacketPlayer*>(plugIn)->mSamplesRequested =
        static_cast<u16>(std::clamp(outputSamples, 0, static_cast<int>(kBlockSamples)));
    return outputSamples;
}

// ---- Events (game thread, System lock held) ----

void PacketPlayer::EventEvent(unsigned event, Param* params) {
    switch (event) {
        case kEventPlay: {
            PlayCommand* command = mpSystem->PostCommand<PlayCommand>(&PlayHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
                command->mCodec = params != nullptr ? params[0].GetFloat() : 1.0f;
                command->mRate = params != nullptr ? params[1].GetFloat() : 48000.0f;
                command->mChannels = params != nullptr ? params[2].GetFloat() : 1.0f;
            }
            break;
        }
        case kEventStop: {
            StopCommand* command = mpSystem->PostCommand<StopCommand>(&StopHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
            }
            break;
        }
        case kEventSubmit: {
            Packet* packet =
                params != nullptr ? static_cast<Packet*>(params[0].GetPointer()) : nullptr;
            if (packet == nullptr) {
                break;
            }
            SubmitCommand* command = mpSystem->PostCommand<SubmitCommand>(&SubmitHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
                command->mpPacket = packet;
                // Until the audio thread queues it, the packet must not read
                // as done: its producer would reuse memory about to be played.
                packet->mpNext = &sPendingSubmission;
            }
            break;
        }
        case kEventIsPacketDone:
            if (params != nullptr) {
                params[1].SetFloat(
                    IsPacketDone(static_cast<const Packet*>(params[0].GetPointer())));
            }
            break;
        default:
            break;
    }
}

float PacketPlayer::IsPacketDone(const Packet* packet) const {
    if (packet == nullptr) {
        return 1.0f;
    }
    if (packet->mpNext == &sPendingSubmission || mQueue.Holds(packet)) {
        return 0.0f;
    }
    for (const FeedSlot& slot : mFeedSlots) {
        if (slot.mpPacket == packet && slot.mState == kFeedFed) {
            return 0.0f;
        }
    }
    return 1.0f;
}

// ---- Commands (audio thread) ----

u32 PacketPlayer::PlayHandler(const Command* command) {
    const auto* record = static_cast<const PlayCommand*>(command);
    PacketPlayer* player = record->mpPlayer;
    // A Play while playing starts over: the old decoder is let go with the
    // packets it still holds, which then count as done.
    player->ReleaseDecoder();
    player->FreeFeedSlots();
    player->mCodec = static_cast<u8>(WholeFrom(record->mCodec, 255));
    player->mChannelCount = static_cast<u8>(WholeFrom(record->mChannels, 255));
    player->mSampleRate = record->mRate;
    player->mState = kStatePlayRequested;
    player->mpExternal->mSamplesSubmitted = 0;
    player->mpExternal->mCodec = player->mCodec;
    return CommandBytes<PlayCommand>();
}

u32 PacketPlayer::StopHandler(const Command* command) {
    PacketPlayer* player = static_cast<const StopCommand*>(command)->mpPlayer;
    player->ReleaseDecoder();
    player->mSampleRate = 0.0f;
    player->mChannelCount = 0;
    player->mCodec = 0;
    player->mState = kStateStopped;
    player->mQueue.Clear();
    player->FreeFeedSlots();
    // Without a last output value there is nothing to fade from; a fade left
    // armed would cut into the next playback's first block.
    player->mDeclickLeft = player->mHasLastSamples != 0 ? kDeclickSamples : 0;
    return CommandBytes<StopCommand>();
}

u32 PacketPlayer::SubmitHandler(const Command* command) {
    const auto* record = static_cast<const SubmitCommand*>(command);
    record->mpPlayer->mQueue.Enqueue(record->mpPacket);
    return CommandBytes<SubmitCommand>();
}

void PacketPlayer::ReleaseDecoder() {
    if (mpDecoder != nullptr) {
        mpDecoder->Release();
        mpDecoder = nullptr;
    }
    mDecoderSize = 0;
}

void PacketPlayer::FreeFeedSlots() {
    for (FeedSlot& slot : mFeedSlots) {
        slot = FeedSlot{};
    }
    mSubmitCursor = 0;
    mDecodeCursor = 0;
}

// ---- Timer client (audio thread, after the command walk) ----

void PacketPlayer::QzacTimerClient(void* context, float /*seconds*/) {
    PacketPlayer* player = static_cast<PacketPlayer*>(context);
    if (player->mpVoice != nullptr && player->mpVoice->mExpelState != kExpelStateActive) {
        return;
    }
    player->FeedCleanup();
    if (player->mState != kStatePlayRequested && player->mState != kStatePlaying) {
        player->mAttributeValues[0].SetDouble(0.0);
        return;
    }
    const double rate = player->mSampleRate;
    player->mAttributeValues[0].SetDouble(rate > 0.0 ? player->mSamplesPlayed / rate : 0.0);
    for (u32 guard = 0;
         guard <= kFeedSlots && player->mFeedSlots[player->mSubmitCursor].mState == kFeedFree;
         ++guard) {
        if (player->mState == kStatePlayRequested) {
            if (!player->StartPlaying()) {
                break;
            }
            player->mState = kStatePlaying;
        } else if (!player->SubmitNextPacket(false)) {
            break;
        }
    }
}

void PacketPlayer::FeedCleanup() {
    for (FeedSlot& slot : mFeedSlots) {
        if (slot.mState != kFeedConsumed) {
            continue;
        }
        if (mpDecoder != nullptr && mpDecoder->GetSamplesRemaining(slot.mDecoderSlot) != 0) {
            continue;
        }
        slot = FeedSlot{};
    }
}

bool PacketPlayer::StartPlaying() {
    if (mCodec >= kCodecCount || mChannelCount == 0) {
        return false;
    }
    mpSystem->Lock();
    DecoderRegistry* registry = mpSystem->GetDecoderRegistry();
    DecoderDesc* handle =
        registry != nullptr ? registry->GetDecoderHandle(sDecoderGuidLut[mCodec]) : nullptr;
    Decoder* decoder =
        handle != nullptr ? registry->DecoderFactory(handle, mChannelCount, kDecoderSlots, mpSystem)
                          : nullptr;
    mpSystem->Unlock();
    if (decoder == nullptr) {
        return false;
    }
    mpDecoder = decoder;
    mDecoderSize = decoder->mInstanceBytes;
    SubmitNextPacket(true);
    return true;
}

u32 PacketPlayer::BytesFor(const Packet& packet) const {
    const u64 bytesPerSample = mCodec == 0 ? 2u : 4u;
    const u64 bytes = u64{packet.mSampleCount} * mChannelCount * bytesPerSample;
    return bytes > 0x7fffffffu ? 0x7fffffffu : static_cast<u32>(bytes);
}

bool PacketPlayer::SubmitNextPacket(bool reset) {
    bool fed = false;
    while (!mQueue.IsEmpty() && mFeedSlots[mSubmitCursor].mState == kFeedFree &&
           mpDecoder->IsSlotFree(mpDecoder->mFeedIndex)) {
        Packet* packet = mQueue.Dequeue();
        // A packet of no samples has nothing to play: it is done at once.
        if (packet->mSampleCount == 0 || packet->mSampleCount > 0x7fffffffu) {
            continue;
        }
        const u8 index = mSubmitCursor;
        mSubmitCursor = static_cast<u8>((mSubmitCursor + 1u) % kFeedSlots);
        FeedSlot& slot = mFeedSlots[index];
        mpExternal->mLastFeedSlot = index;
        slot.mpPacket = packet;
        slot.mState = kFeedFed;
        slot.mConsumed = 0;
        slot.mDecoderSlot =
            static_cast<u8>(mpDecoder->Feed(packet->mpData, static_cast<int>(packet->mSampleCount),
                                            reset ? kFeedReset : kFeedContinuation, 0, nullptr, 0,
                                            static_cast<int>(BytesFor(*packet))));
        mpExternal->mSamplesSubmitted += packet->mSampleCount;
        fed = true;
    }
    return fed;
}

// ---- Mixing (audio thread) ----

BufferStatus PacketPlayer::Declick(Mixer* mixer) {
    const u32 n = FadeToSilence(mixer, mChannels, mConfiguredChannels, mpLastSamples, &mDeclickLeft,
                                mSamplesRequested);
    if (mDeclickLeft == 0) {
        mHasLastSamples = 0;
    }
    Report(mixer, n, mOutputRate, mChannels);
    return kBufferAvailable;
}

BufferStatus PacketPlayer::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    PacketPlayer* player = static_cast<PacketPlayer*>(plugIn);
    const int requested = player->mSamplesRequested;
    if (player->mDeclickLeft > 0 && player->mHasLastSamples != 0) {
        return player->Declick(mixer);
    }
    const bool playing = player->mState == kStatePlayRequested || player->mState == kStatePlaying;
    if (playing && player->mChannelCount != 0 &&
        (player->mSampleRate != player->mOutputRate ||
         player->mChannelCount != player->mChannels)) {
        player->mOutputRate = player->mSampleRate;
        player->mChannels = player->mChannelCount;
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return kBufferAvailable;
    }

    int n = 0;
    if (playing && player->mpDecoder != nullptr) {
        for (u32 i = 0;
             i < kFeedSlots && player->mFeedSlots[player->mDecodeCursor].mState == kFeedFree &&
             player->mDecodeCursor != player->mSubmitCursor;
             ++i) {
            player->mDecodeCursor = static_cast<u8>((player->mDecodeCursor + 1u) % kFeedSlots);
        }
        FeedSlot* slot = &player->mFeedSlots[player->mDecodeCursor];
        if (slot->mState == kFeedFed) {
            Decoder* decoder = player->mpDecoder;
            StackMemoryHandle reservation;
            player->mpSystem->mpStackAllocator->Alloc(
                &reservation, static_cast<int>(AlignUp(player->mDecoderSize, 128)));
            int remaining = decoder->GetSamplesRemaining(slot->mDecoderSlot);
            const int k = std::min(requested, remaining);
            n = k > 0 ? decoder->Decode(mixer->mpInput, k) : 0;
            remaining -= n;
            player->mSamplesPlayed += static_cast<u32>(n);
            slot->mConsumed += static_cast<u32>(n);
            while (remaining == 0 && slot->mState == kFeedFed) {
                slot->mState = kFeedConsumed;
                player->mDecodeCursor = static_cast<u8>((player->mDecodeCursor + 1u) % kFeedSlots);
                slot = &player->mFeedSlots[player->mDecodeCursor];
                if (slot->mState != kFeedFed) {
                    break;
                }
                remaining = decoder->GetSamplesRemaining(slot->mDecoderSlot);
            }
            player->mpSystem->mpStackAllocator->Free(&reservation);
        }
    }

    if (n == 0) {
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return requested > 0 ? kBufferUnavailable : kBufferAvailable;
    }
    Report(mixer, static_cast<u32>(n), player->mOutputRate, player->mChannels);
    KeepLastSamples(mixer, player->mChannels, player->mConfiguredChannels, player->mpLastSamples,
                    n);
    player->mHasLastSamples = 1;
    return kBufferAvailable;
}

}  // namespace qz::audio::core
