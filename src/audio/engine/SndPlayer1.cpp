#include "audio/engine/SndPlayer1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/Decoder.h"
#include "audio/engine/FToI.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

constexpr u32 kPieceAlignment = 8;
// Chunks a memory walk may skip before it counts the data as broken (an
// 'E' chunk that leads back to itself).
constexpr int kMaxSkippedChunks = 64;

u32 RequestSlotsFrom(const Param* params) {
    if (params == nullptr) {
        return 1;
    }
    return static_cast<u32>(std::clamp(FToI::Round(params[0].GetFloat()), 1, 255));
}

// Toward zero, saturating, never below 0; NaN gives 0.
s32 StartSampleFrom(double seconds, float rate) {
    const double samples = seconds * static_cast<double>(rate);
    if (!(samples > 0.0)) {
        return 0;
    }
    return samples >= 2147483647.0 ? 2147483647 : static_cast<s32>(samples);
}

SndPlayer1::Stream::ParserFunction ParserFor(u8 version) {
    return version != 0 ? &SndPlayer1::Format1ChunkParser : &SndPlayer1::Format0ChunkParser;
}

}  // namespace

struct SndPlayer1::PlayCommand : Command {
    SndPlayer1* mpPlayer;
    double mStartTime;
    double mFileOffset;
    double mStartPosition;
    const void* mpHeader;
    const void* mpSeekTable;
    u32 mPoolId;
    u16 mBytes;
    u8 mExpel;
    u8 mNameTooLong;
    float mId;
    // The file name follows the record.
};

struct SndPlayer1::StopCommand : Command {
    SndPlayer1* mpPlayer;
};

struct SndPlayer1::ModifyStartTimeCommand : Command {
    SndPlayer1* mpPlayer;
    double mStartTime;
    float mId;
};

PlugInDescRunTime* SndPlayer1::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamWhole, 1.0, 1.0, 255.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 4194304.0, kParameterOut),
        MakeParameter(kParamDouble, 0.0, 0.0, 2251799813685248.0, kParameterOut),
        MakeParameter(kParamDouble, 0.0, 0.0, 2251799813685248.0, kParameterOut),
        // Play.
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamString, 0.0, 0.0, 0.0),
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamUnsigned, 0.0, 0.0, 4294967295.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0, kParameterOut),
        // RequestDone.
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0, kParameterOut),
        // BufferStatus.
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0, kParameterOut),
        MakeParameter(kParamFloat, 0.0, 0.0, 0.0, kParameterOut),
        // ModifyStartTime.
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0),
        // PlayFromPosition.
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamString, 0.0, 0.0, 0.0),
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamUnsigned, 0.0, 0.0, 4294967295.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 0.0, kParameterOut),
    };
    static const PlugInEventDesc events[] = {{7, 0}, {0, 0}, {2, 0}, {3, 0}, {2, 0}, {9, 0}};
    static const s8 channelMaps[] = {kChannelsSet, kChannelsEnd, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "SndPlayer1";
        d.mGetSize = &SndPlayer1::GetSize;
        d.mCreateInstance = &SndPlayer1::CreateInstance;
        d.mPreProcess = &SndPlayer1::PreProcess;
        d.mProcess = &SndPlayer1::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('S', 'n', 'P', '1');
        d.mClass = kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mAttributeCount = 3;
        d.mEventCount = 6;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

u32 SndPlayer1::GetSize(const PlugInConfig1* config) {
    u32 size = 0;
    LinearAllocAddSize(size, sizeof(SndPlayer1), kPieceAlignment);
    LinearAllocAddSize(size, config->mChannels * static_cast<u32>(sizeof(float)), kPieceAlignment);
    LinearAllocAddSize(size, RequestSlotsFrom(config->mpParams) * static_cast<u32>(sizeof(Request)),
                       kPieceAlignment);
    return size;
}

int SndPlayer1::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    SndPlayer1* player = PlugIn::Construct<SndPlayer1>(plugIn);
    player->mpAttributes = player->mAttributeValues;
    DefaultAttributes(player->mpDesc, player->mAttributeValues);
    const u32 slots = RequestSlotsFrom(constructorParams);
    player->mRequestSlots = static_cast<u8>(slots);
    player->mConfiguredChannels = player->mChannels;

    u8* cursor = reinterpret_cast<u8*>(player);
    LinearAlloc(cursor, sizeof(SndPlayer1), kPieceAlignment);
    player->mpLastSamples = reinterpret_cast<float*>(
        LinearAlloc(cursor, player->mChannels * static_cast<u32>(sizeof(float)), kPieceAlignment));
    std::fill(player->mpLastSamples, player->mpLastSamples + player->mChannels, 0.0f);
    player->mpRequests = reinterpret_cast<Request*>(
        LinearAlloc(cursor, slots * static_cast<u32>(sizeof(Request)), kPieceAlignment));
    for (u32 i = 0; i < slots; ++i) {
        new (&player->mpRequests[i]) Request;
    }

    u32 externalSize = 0;
    LinearAllocAddSize(externalSize, sizeof(External), 16);
    LinearAllocAddSize(externalSize, slots * static_cast<u32>(sizeof(StreamState)), 16);
    u8* external =
        static_cast<u8*>(player->mpSystem->Alloc(externalSize, "SndPlayer1 external buffer", 16));
    if (external == nullptr) {
        return 0;
    }
    u8* externalCursor = external;
    player->mpExternal = new (LinearAlloc(externalCursor, sizeof(External), 16)) External;
    player->mpStreamStates = reinterpret_cast<StreamState*>(
        LinearAlloc(externalCursor, slots * static_cast<u32>(sizeof(StreamState)), 16));
    for (u32 i = 0; i < slots; ++i) {
        new (&player->mpStreamStates[i]) StreamState;
    }
    player->mOutputRate = player->mpSystem->mSampleRate;
    player->mCurrentRate = player->mpSystem->mSampleRate;
    if (player->mpSystem->mTimerManager.AddTimer(&player->mTimer, &QzacTimerClient, player,
                                                 "SndPlayer", kTimerStageAfterCommands,
                                                 kTimerHidden) != 0) {
        return 0;
    }
    player->mTimerRegistered = 1;
    return 1;
}

void SndPlayer1::ReleaseEvent() {
    if (mpExternal != nullptr) {
        RemoveAllRequests();
    }
    if (mTimerRegistered != 0) {
        mpSystem->mTimerManager.RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
    if (mpExternal != nullptr) {
        mpSystem->Free(mpExternal);
        mpExternal = nullptr;
        mpStreamStates = nullptr;
    }
}

int SndPlayer1::PreProcess(PlugIn* plugIn, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    static_cast<SndPlayer1*>(plugIn)->mSamplesRequested = outputSamples;
    return outputSamples;
}

// ---- Events (game thread, System lock held) ----

void SndPlayer1::EventEvent(unsigned event, Param* params) {
    switch (event) {
        case kEventPlay:
            PostPlay(params, false);
            break;
        case kEventPlayFromPosition:
            PostPlay(params, true);
            break;
        case kEventStop: {
            StopCommand* command = mpSystem->PostCommand<StopCommand>(&StopHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
            }
            break;
        }
        case kEventRequestDone:
            if (params != nullptr) {
                AnswerRequestDone(params);
            }
            break;
        case kEventBufferStatus:
            if (params != nullptr) {
                AnswerBufferStatus(params);
            }
            break;
        case kEventModifyStartTime: {
            if (params == nullptr) {
                break;
            }
            ModifyStartTimeCommand* command =
                mpSystem->PostCommand<ModifyStartTimeCommand>(&ModifyStartTimeHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
                command->mStartTime = params[0].GetDouble();
                command->mId = params[1].GetFloat();
            }
            break;
        }
        default:
            break;
    }
}

void SndPlayer1::PostPlay(const Param* params, bool fromPosition) {
    if (params == nullptr) {
        return;
    }
    // Parameter positions of the two play events.
    const int name = fromPosition ? 3 : 2;
    const int header = fromPosition ? 4 : 3;
    const int pool = fromPosition ? 6 : 4;
    const int expel = fromPosition ? 7 : 5;
    const int out = fromPosition ? 8 : 6;

    External* external = mpExternal;
    external->mLastIssuedId += 1.0f;
    if (external->mLastIssuedId > static_cast<float>(kMaxRequestId)) {
        external->mLastIssuedId = 1.0f;
    }
    const float id = external->mLastIssuedId;
    const_cast<Param*>(params)[out].SetFloat(id);

    const char* fileName = params[name].GetString();
    size_t length = fileName != nullptr ? strnlen(fileName, kMaxNameBytes + 1) : 0;
    // A name cut to fit could name another file: such a Play is dropped.
    const bool tooLong = length > kMaxNameBytes;
    if (tooLong) {
        length = 0;
    }
    const u32 bytes =
        AlignUp(static_cast<u32>(sizeof(PlayCommand) + length + 1u), kCommandAlignment);
    Command* slot = mpSystem->GetCommandSlot(std::max(bytes, CommandBytes<PlayCommand>()));
    if (slot == nullptr) {
        return;
    }
    ++external->mPendingPlays;
    PlayCommand* command = new (static_cast<void*>(slot)) PlayCommand{};
    command->mHandler = &PlayHandler;
    command->mpPlayer = this;
    command->mStartTime = params[0].GetDouble();
    command->mFileOffset = params[1].GetDouble();
    command->mStartPosition = fromPosition ? params[2].GetDouble() : 0.0;
    command->mpHeader = params[header].GetPointer();
    command->mpSeekTable = fromPosition ? params[5].GetPointer() : nullptr;
    command->mPoolId = params[pool].GetU32();
    command->mBytes = static_cast<u16>(std::max(bytes, CommandBytes<PlayCommand>()));
    command->mExpel = static_cast<u8>(std::clamp(FToI::Round(params[expel].GetFloat()), 0, 1));
    command->mNameTooLong = tooLong ? 1 : 0;
    command->mId = id;
    char* text = reinterpret_cast<char*>(command) + sizeof(PlayCommand);
    if (length > 0) {
        std::memcpy(text, fileName, length);
    }
    text[length] = '\0';
}

void SndPlayer1::AnswerRequestDone(Param* params) const {
    const float id = params[0].GetFloat();
    const double duration = mAttributeValues[2].GetDouble();
    bool done = false;
    if (id < mCurrentId) {
        done = true;
    } else if (id == mCurrentId) {
        done = duration == 0.0;
    } else {
        done = id <= mLastHandledId && id > mLastAcceptedId && duration == 0.0;
    }
    params[1].SetFloat(done ? 1.0f : 0.0f);
}

void SndPlayer1::AnswerBufferStatus(Param* params) const {
    const float id = params[0].GetFloat();
    float bytes = 0.0f;
    float loaded = 0.0f;
    for (u32 slot = 0; slot < mRequestSlots; ++slot) {
        const Request& request = mpRequests[slot];
        if (request.mState < kRequestQueued || request.mState > kRequestFullyFed ||
            request.mId != id) {
            continue;
        }
        const StreamState& state = mpStreamStates[slot];
        if (state.mPlayType == kPlayTypeMemory) {
            loaded = 1.0f;
            break;
        }
        bytes = static_cast<float>(state.mBytesInFeedSlots);
        if (state.mpStream == nullptr) {
            loaded = 1.0f;
            break;
        }
        if (request.mLoopStart >= 0 && slot == mCurrent) {
            bytes += static_cast<float>(state.mpStream->Gettable());
        } else {
            bytes += static_cast<float>(state.mpStream->Gettable(state.mStreamRequestId));
        }
        const bool read =
            state.mpStream->GetRequestState(state.mStreamRequestId) == Stream::kRequestReadComplete;
        loaded = read || state.mpStream->GetState() == Stream::kStateStalled ? 1.0f : 0.0f;
        break;
    }
    params[1].SetFloat(bytes);
    params[2].SetFloat(loaded);
}

// ---- Commands (audio thread) ----

void SndPlayer1::ReadHeader(u32 slot, const void* headerData) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    SampleHeader header;
    if (headerData == nullptr || !ReadSampleHeader(headerData, BitGetter::kUnbounded, &header)) {
        request.mChannels = 0;
        request.mSampleRate = 0.0f;
        request.mSampleCount = 2147483647;
        request.mLoopStart = -1;
        state.mCodec = 255;
        state.mPlayType = kPlayTypeStreamed;
        state.mVersion = 1;
        state.mpHeader = nullptr;
        state.mpData = nullptr;
        state.mLoopOffset = 0;
        state.mMemorySamples = 0;
        return;
    }
    request.mChannels = header.mChannels;
    request.mSampleRate = static_cast<float>(header.mSampleRate);
    request.mSampleCount = static_cast<s32>(header.mSampleCount);
    request.mLoopStart = header.mLoop != 0 ? header.mLoopStart : -1;
    if (request.mLoopStart >= request.mSampleCount) {
        // A loop that starts at or past the end could never be reached.
        request.mLoopStart = -1;
    }
    state.mCodec = header.mCodec;
    state.mPlayType = header.mPlayType;
    state.mVersion = header.mVersion;
    state.mMemorySamples = header.mMemorySamples;
    state.mLoopOffset = header.mLoopOffset;
    state.mpHeader = static_cast<const u8*>(headerData);
    state.mpData = static_cast<const u8*>(headerData) + header.mBytes;
}

u32 SndPlayer1::PlayHandler(const Command* command) {
    const PlayCommand* play = static_cast<const PlayCommand*>(command);
    SndPlayer1* player = play->mpPlayer;
    if (player->mpExternal->mPendingPlays > 0) {
        --player->mpExternal->mPendingPlays;
    }
    player->mLastHandledId = play->mId;
    const u32 slot = player->mTail;
    Request& request = player->mpRequests[slot];
    if (request.mState != kRequestFree || play->mNameTooLong != 0) {
        return play->mBytes;
    }
    StreamState& state = player->mpStreamStates[slot];
    request = Request{};
    request.mId = play->mId;
    request.mStartTime = play->mStartTime;
    request.mState = kRequestQueued;
    state = StreamState{};
    state.mFileOffset = play->mFileOffset;
    state.mExpel = play->mExpel;
    player->ReadHeader(slot, play->mpHeader);
    if (play->mStartPosition > 0.0 && request.mChannels == 0 && play->mpSeekTable != nullptr) {
        player->ReadHeader(slot, SeekTableParser::ParseHeaderData(play->mpSeekTable));
    }

    s32 startSample = StartSampleFrom(play->mStartPosition, request.mSampleRate);
    if (state.mPlayType == kPlayTypeFirstChunkInMemory || request.mLoopStart >= 0) {
        startSample = 0;
    }
    if (request.mSampleCount <= startSample) {
        request.mState = kRequestFree;
        return play->mBytes;
    }

    const char* name = reinterpret_cast<const char*>(play) + sizeof(PlayCommand);
    const bool hasName = name[0] != '\0';
    const bool memory = (state.mVersion == 1 && !hasName) || state.mPlayType == kPlayTypeMemory;

    // Seek set-up.
    SeekTableParser::Result seek;
    if (play->mpSeekTable != nullptr && startSample > 0 &&
        SeekTableParser::Parse(&seek, play->mpSeekTable, startSample)) {
        request.mSkip = seek.mSkip;
        request.mChunkStart = seek.mChunkStart;
        state.mpSeekData = seek.mpSeekData;
        state.mPrerollUsed = seek.mPrerollUsed;
        state.mPrerollLeft = seek.mPrerollUsed;
        state.mSeekFileOffset = seek.mFileOffset;
        state.mSeekDataFormat = seek.mSeekDataFormat;
        state.mResetPoint = seek.mResetPoint;
        state.mSamplesSubmitted = static_cast<u32>(seek.mChunkStart);
        if (memory && !player->MemorySeekLandsOnChunk(slot)) {
            request.mSkip = 0;
            request.mChunkStart = 0;
            state.mpSeekData = nullptr;
            state.mPrerollUsed = 0;
            state.mPrerollLeft = 0;
            state.mSeekFileOffset = 0;
            state.mSeekDataFormat = 0;
            state.mResetPoint = 1;
            state.mSamplesSubmitted = 0;
        }
    }

    if (memory) {
        if (state.mpData == nullptr) {
            request.mState = kRequestFree;
            return play->mBytes;
        }
        state.mpMemoryCursor = state.mpData + state.mSeekFileOffset;
        state.mpLoopChunk = state.mpData + state.mLoopOffset;
    } else if (state.mPlayType == kPlayTypeStreamed ||
               state.mPlayType == kPlayTypeFirstChunkInMemory) {
        StreamPool* pool = StreamPool::GetInstance(play->mPoolId);
        StreamPool::StreamDesc* desc =
            pool != nullptr
                ? pool->AcquireStream(player->mpVoice->mPriority, &StreamLostCallback, player)
                : nullptr;
        if (desc == nullptr) {
            request.mState = kRequestFree;
            return play->mBytes;
        }
        state.mpPool = pool;
        state.mpStreamDesc = desc;
        state.mpStream = desc->mpStream;
        const bool loops = request.mLoopStart >= 0;
        if (loops || request.mChannels == 0) {
            const size_t length = std::strlen(name);
            state.mpNameCopy = static_cast<char*>(player->mpSystem->Alloc(
                static_cast<u32>(length + 1), "SndPlayer1 StreamLoopFileName", 4));
            if (state.mpNameCopy == nullptr) {
                player->mpSystem->Lock();
                pool->ReleaseStream(desc);
                player->mpSystem->Unlock();
                state = StreamState{};
                request.mState = kRequestFree;
                return play->mBytes;
            }
            std::memcpy(state.mpNameCopy, name, length + 1);
        }
        const bool loopInMemory = state.mPlayType == kPlayTypeFirstChunkInMemory && loops &&
                                  static_cast<u32>(request.mLoopStart) < state.mMemorySamples;
        const auto parser = ParserFor(state.mVersion);
        if (!loopInMemory) {
            state.mStreamRequestId = state.mpStream->QueueFile(
                name,
                static_cast<uint64_t>(std::max(0.0, state.mFileOffset)) +
                    static_cast<uint64_t>(std::max(state.mSeekFileOffset, 0)),
                parser, player, 0);
        }
        const bool wholeInMemory = state.mPlayType == kPlayTypeFirstChunkInMemory &&
                                   state.mMemorySamples >= static_cast<u32>(request.mSampleCount);
        if (loops && !wholeInMemory) {
            player->QueueLoopSection(slot);
            player->QueueLoopSection(slot);
        }
    }

    player->mTail = static_cast<u8>(player->NextSlot(slot));
    player->mLastAcceptedId = play->mId;
    return play->mBytes;
}

bool SndPlayer1::MemorySeekLandsOnChunk(u32 slot) const {
    const Request& request = mpRequests[slot];
    const StreamState& state = mpStreamStates[slot];
    if (state.mpData == nullptr) {
        return false;
    }
    // Walk only through the chunks a checked memory sample holds.
    const u8* cursor = state.mpData;
    u64 offset = 0;
    u64 samples = 0;
    while (offset < static_cast<u64>(state.mSeekFileOffset)) {
        if (samples >= static_cast<u64>(request.mSampleCount)) {
            return false;
        }
        const u32 size = ReadChunkSize(cursor, state.mVersion);
        if (size < kChunkHeaderBytes || cursor[0] == kChunkTypeEnd) {
            return false;
        }
        if (!IsSkippedChunkType(cursor[0], true)) {
            samples += ReadChunkSamples(cursor);
        }
        cursor += size;
        offset += size;
    }
    return offset == static_cast<u64>(state.mSeekFileOffset) &&
           samples == static_cast<u64>(request.mChunkStart);
}

u32 SndPlayer1::StopHandler(const Command* command) {
    static_cast<const StopCommand*>(command)->mpPlayer->RemoveAllRequests();
    return CommandBytes<StopCommand>();
}

u32 SndPlayer1::ModifyStartTimeHandler(const Command* command) {
    const auto* record = static_cast<const ModifyStartTimeCommand*>(command);
    SndPlayer1* player = record->mpPlayer;
    for (u32 slot = 0; slot < player->mRequestSlots; ++slot) {
        Request& request = player->mpRequests[slot];
        if (request.mState >= kRequestQueued && request.mState <= kRequestFullyFed &&
            request.mId == record->mId && request.mStartTime > player->mpSystem->mMixTime) {
            request.mStartTime = record->mStartTime;
        }
    }
    return CommandBytes<ModifyStartTimeCommand>();
}

void SndPlayer1::StreamLostCallback(void* player) {
    static_cast<SndPlayer1*>(player)->RemoveAllRequests();
}

void SndPlayer1::QueueLoopSection(u32 slot) {
    StreamState& state = mpStreamStates[slot];
    if (state.mpStream == nullptr || state.mpNameCopy == nullptr) {
        return;
    }
    const uint64_t offset =
        static_cast<uint64_t>(std::max(0.0, state.mFileOffset)) + state.mLoopOffset;
    state.mpStream->QueueFile(state.mpNameCopy, offset, ParserFor(state.mVersion), this, 0);
}

// ---- Timer client (audio thread, after the command walk) ----

void SndPlayer1::QzacTimerClient(void* context, float /*seconds*/) {
    SndPlayer1* player = static_cast<SndPlayer1*>(context);
    if (player->mpVoice != nullptr && player->mpVoice->mExpelState != kExpelStateActive) {
        return;
    }
    player->RunTimer();
}

void SndPlayer1::FeedCleanup() {
    for (FeedSlot& feed : mFeedSlots) {
        if (feed.mState != kFeedConsumed) {
            continue;
        }
        const Decoder* decoder = mpRequests[feed.mRequestSlot].mpDecoder;
        if (decoder != nullptr && decoder->GetSamplesRemaining(feed.mDecoderSlot) != 0) {
            continue;
        }
        StreamState& state = mpStreamStates[feed.mRequestSlot];
        if (feed.mpChunk != nullptr) {
            state.mBytesInFeedSlots -= std::min(state.mBytesInFeedSlots, feed.mpChunk->mSize);
            feed.mpStream->ReleaseChunk(feed.mpChunk);
        }
        feed = FeedSlot{};
    }
}

void SndPlayer1::RequestCleanup() {
    for (u32 i = 0; i < mRequestSlots && mpRequests[mHead].mState == kRequestFinished; ++i) {
        RemoveRequest(mHead);
        mHead = static_cast<u8>(NextSlot(mHead));
    }
}

void SndPlayer1::UpdateAttributes() {
    const Request& current = mpRequests[mCurrent];
    const bool active = current.mState >= kRequestQueued && current.mState <= kRequestFullyFed;
    if (!active && mpExternal->mPendingPlays == 0) {
        mCurrentId = mpExternal->mLastIssuedId;
        mAttributeValues[0].SetFloat(mCurrentId);
        mAttributeValues[1].SetDouble(0.0);
        mAttributeValues[2].SetDouble(0.0);
        return;
    }
    mAttributeValues[0].SetFloat(mCurrentId);
    const double rate = mCurrentRate;
    mAttributeValues[1].SetDouble(rate > 0.0 ? mSamplesPlayed / rate : 0.0);
    mAttributeValues[2].SetDouble(rate > 0.0 ? mCurrentSampleCount / rate : 0.0);
}

void SndPlayer1::RunTimer() {
    FeedCleanup();
    RequestCleanup();
    UpdateAttributes();

    u32 slot = mCurrent;
    // Every step feeds a slot, changes a state or moves on; the bound only
    // guards against data that would keep a step from doing any of these.
    for (u32 step = 0; step < 4u * (kFeedSlots + mRequestSlots); ++step) {
        Request& request = mpRequests[slot];
        if (request.mState == kRequestFree) {
            break;
        }
        const bool moveOn = request.mSampleCount == 0 || request.mState >= kRequestFullyFed;
        if (moveOn) {
            slot = NextSlot(slot);
            if (slot == mCurrent) {
                break;
            }
            continue;
        }
        if (mFeedSlots[mSubmitCursor].mState != kFeedFree) {
            break;
        }
        StreamState& state = mpStreamStates[slot];
        if (state.mpStreamDesc != nullptr && mpVoice != nullptr) {
            state.mpStreamDesc->mPriority = mpVoice->mPriority;
        }
        if (request.mState == kRequestQueued) {
            if (!StartRequest(slot)) {
                break;
            }
            request.mState = kRequestStarted;
            continue;
        }
        bool ok = true;
        if (request.mLoopStart >= 0 &&
            state.mSamplesSubmitted == static_cast<u32>(request.mLoopStart)) {
            ok = HandleLoopStart(slot);
        } else if (state.mSamplesSubmitted >= static_cast<u32>(request.mSampleCount)) {
            bool failed = false;
            if (HandleSampleEnd(slot, &failed)) {
                request.mState = kRequestFullyFed;
                continue;
            }
            ok = !failed;
        } else {
            ok = StreamNextChunk(slot, kFeedContinuation, false);
        }
        if (!ok) {
            break;
        }
    }
}

bool SndPlayer1::StartRequest(u32 slot) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (state.mVersion == 1 && request.mChannels == 0) {
        // The header comes first in the stream.
        NextChunk chunk;
        const ChunkResult result = GetNextChunk(slot, &chunk, ChunkSource::kAny);
        if (result == ChunkResult::kWait) {
            return false;
        }
        if (result == ChunkResult::kBroken || chunk.mpData[0] != kChunkTypeHeader) {
            if (result == ChunkResult::kReady && chunk.mpChunk != nullptr) {
                state.mpStream->ReleaseChunk(chunk.mpChunk);
            }
            EndRequestEarly(slot);
            return false;
        }
        SampleHeader header;
        const bool read = ReadSampleHeader(chunk.mpData, chunk.mSize, &header);
        if (chunk.mpChunk != nullptr) {
            state.mpStream->ReleaseChunk(chunk.mpChunk);
        }
        if (!read) {
            EndRequestEarly(slot);
            return false;
        }
        request.mChannels = header.mChannels;
        request.mSampleRate = static_cast<float>(header.mSampleRate);
        request.mSampleCount = static_cast<s32>(header.mSampleCount);
        request.mLoopStart =
            header.mLoop != 0 && header.mLoopStart < request.mSampleCount ? header.mLoopStart : -1;
        state.mCodec = header.mCodec;
        state.mPlayType = header.mPlayType;
        state.mMemorySamples = header.mMemorySamples;
        state.mLoopOffset = header.mLoopOffset;
        if (request.mSampleCount == 0) {
            return false;
        }
        if (request.mLoopStart >= 0) {
            QueueLoopSection(slot);
            QueueLoopSection(slot);
        }
    }

    mpSystem->Lock();
    DecoderRegistry* registry = mpSystem->GetDecoderRegistry();
    DecoderDesc* handle =
        registry != nullptr ? registry->GetDecoderHandle(CodecIdFromNumber(state.mCodec)) : nullptr;
    Decoder* decoder =
        registry != nullptr && handle != nullptr
            ? registry->DecoderFactory(handle, request.mChannels, kDecoderSlots, mpSystem)
            : nullptr;
    mpSystem->Unlock();
    if (decoder == nullptr) {
        return false;
    }
    request.mpDecoder = decoder;
    request.mDecoderSize = decoder->mInstanceBytes;

    const bool seek = request.mChunkStart != 0 || request.mSkip != 0 || state.mPrerollUsed != 0;
    const FeedType type = state.mResetPoint != 0 ? kFeedReset : kFeedContinuation;
    bool fed = false;
    if (state.mPlayType == kPlayTypeStreamed) {
        fed = StreamNextChunk(slot, type, seek);
    } else {
        state.mpMemoryCursor = state.mpData + state.mSeekFileOffset;
        fed = SubmitMemoryChunk(slot, type, seek);
    }
    if (!fed) {
        if (request.mpDecoder != nullptr) {
            request.mpDecoder->Release();
            request.mpDecoder = nullptr;
        }
        return false;
    }
    return true;
}

SndPlayer1::ChunkResult SndPlayer1::GetNextChunk(u32 slot, NextChunk* out, ChunkSource source) {
    const Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    for (int skipped = 0; skipped < kMaxSkippedChunks; ++skipped) {
        NextChunk chunk;
        if (source == ChunkSource::kAny && state.mpStream != nullptr) {
            Stream::ChunkInfo* info = state.mpStream->GetChunk();
            if (info == nullptr) {
                return ChunkResult::kWait;
            }
            chunk.mpChunk = info;
            chunk.mpData = info->mpData;
            chunk.mSize = info->mSize;
            if (chunk.mSize < kChunkHeaderBytes) {
                state.mpStream->ReleaseChunk(info);
                return ChunkResult::kBroken;
            }
            // A chunk cut short by the end of its file is only as long as
            // the bytes the reader delivered.
            chunk.mSize = std::min(chunk.mSize, ReadChunkSize(chunk.mpData, state.mVersion));
        } else {
            if (state.mpMemoryCursor == nullptr) {
                return ChunkResult::kBroken;
            }
            chunk.mpData = state.mpMemoryCursor;
            chunk.mSize = ReadChunkSize(chunk.mpData, state.mVersion);
            if (chunk.mSize < kChunkHeaderBytes) {
                return ChunkResult::kBroken;
            }
            state.mpMemoryCursor =
                chunk.mpData[0] == kChunkTypeEnd ? state.mpLoopChunk : chunk.mpData + chunk.mSize;
        }
        const u8 type = chunk.mpData[0];
        if (type == kChunkTypeHeader && request.mChannels == 0) {
            *out = chunk;
            return ChunkResult::kReady;
        }
        if (IsSkippedChunkType(type, true)) {
            if (chunk.mpChunk != nullptr) {
                state.mpStream->ReleaseChunk(chunk.mpChunk);
            }
            continue;
        }
        *out = chunk;
        return ChunkResult::kReady;
    }
    return ChunkResult::kBroken;
}

bool SndPlayer1::StreamNextChunk(u32 slot, FeedType type, bool seek) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (request.mState == kRequestQueued && state.mpStream != nullptr &&
        state.mpStream->GetRequestState(state.mStreamRequestId) == Stream::kRequestFree) {
        // The file could not be read, or its request was dropped.
        request.mSampleCount = 0;
        return false;
    }
    NextChunk chunk;
    const ChunkResult result = GetNextChunk(slot, &chunk, ChunkSource::kAny);
    if (result == ChunkResult::kWait) {
        if (request.mState == kRequestStarted && request.mLoopStart < 0 &&
            state.mpStream != nullptr) {
            // A file shorter than its header says: once the reader has
            // nothing more of it, the request ends with what was fed.
            const int read = state.mpStream->GetRequestState(state.mStreamRequestId);
            if ((read == Stream::kRequestFree || read == Stream::kRequestReadComplete ||
                 read == Stream::kRequestCancelled) &&
                state.mpStream->Gettable(state.mStreamRequestId) == 0) {
                EndRequestEarly(slot);
            }
        }
        return false;
    }
    if (result == ChunkResult::kBroken) {
        EndRequestEarly(slot);
        return false;
    }
    return SubmitChunk(chunk, slot, type, seek);
}

bool SndPlayer1::SubmitMemoryChunk(u32 slot, FeedType type, bool seek) {
    NextChunk chunk;
    if (GetNextChunk(slot, &chunk, ChunkSource::kMemory) != ChunkResult::kReady) {
        EndRequestEarly(slot);
        return false;
    }
    return SubmitChunk(chunk, slot, type, seek);
}

bool SndPlayer1::SubmitChunk(const NextChunk& chunk, u32 slot, FeedType type, bool seek) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    const u32 samples = chunk.mSize >= kDataChunkHeaderBytes ? ReadChunkSamples(chunk.mpData) : 0;
    Decoder* decoder = request.mpDecoder;
    if (samples == 0 || samples > 0x7FFFFFFFu || decoder == nullptr ||
        !decoder->IsSlotFree(decoder->mFeedIndex)) {
        // A chunk too short for its sample count, or one of no samples,
        // would be fed again and again: the request ends here.
        if (chunk.mpChunk != nullptr) {
            state.mpStream->ReleaseChunk(chunk.mpChunk);
        }
        EndRequestEarly(slot);
        return false;
    }
    const int decoderSlot = decoder->Feed(
        chunk.mpData + kDataChunkHeaderBytes, static_cast<int>(samples), type,
        seek ? request.mSkip : 0, seek ? state.mpSeekData : nullptr,
        seek ? state.mSeekDataFormat : 0, static_cast<int>(chunk.mSize - kDataChunkHeaderBytes));
    FeedSlot& feed = mFeedSlots[mSubmitCursor];
    feed.mpChunk = chunk.mpChunk;
    feed.mpStream = chunk.mpChunk != nullptr ? state.mpStream : nullptr;
    feed.mConsumed = 0;
    feed.mDecoderSlot = static_cast<u8>(decoderSlot);
    feed.mState = kFeedFed;
    feed.mRequestSlot = static_cast<u8>(slot);
    mSubmitCursor = static_cast<u8>((mSubmitCursor + 1u) % kFeedSlots);
    if (chunk.mpChunk != nullptr) {
        state.mBytesInFeedSlots += chunk.mpChunk->mSize;
    }
    state.mSamplesSubmitted += samples;
    return true;
}

bool SndPlayer1::HandleLoopStart(u32 slot) {
    const Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    const bool loopInMemory = state.mPlayType == kPlayTypeMemory ||
                              (state.mPlayType == kPlayTypeFirstChunkInMemory &&
                               static_cast<u32>(request.mLoopStart) < state.mMemorySamples);
    if (loopInMemory) {
        state.mpLoopChunk = state.mpMemoryCursor;
        return SubmitMemoryChunk(slot, kFeedReset, false);
    }
    return StreamNextChunk(slot, kFeedReset, false);
}

bool SndPlayer1::HandleSampleEnd(u32 slot, bool* failed) {
    const Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (request.mLoopStart < 0) {
        return true;
    }
    const u32 loopStart = static_cast<u32>(request.mLoopStart);
    switch (state.mPlayType) {
        case kPlayTypeMemory:
            state.mSamplesSubmitted = loopStart;
            state.mpMemoryCursor = loopStart == 0 ? state.mpData : state.mpLoopChunk;
            *failed = !SubmitMemoryChunk(slot, kFeedReset, false);
            return false;
        case kPlayTypeStreamed:
            if (state.mpStream != nullptr) {
                QueueLoopSection(slot);
            } else {
                state.mpMemoryCursor = state.mpLoopChunk;
            }
            state.mSamplesSubmitted = loopStart;
            *failed = !StreamNextChunk(slot, kFeedReset, false);
            return false;
        default: {
            state.mSamplesSubmitted = loopStart;
            // One more pass of the streamed part goes behind the two queued.
            if (state.mMemorySamples < static_cast<u32>(request.mSampleCount)) {
                QueueLoopSection(slot);
            }
            if (loopStart < state.mMemorySamples) {
                state.mpMemoryCursor = state.mpData;
                *failed = !SubmitMemoryChunk(slot, kFeedReset, false);
                return false;
            }
            *failed = !StreamNextChunk(slot, kFeedReset, false);
            return false;
        }
    }
}

void SndPlayer1::EndRequestEarly(u32 slot) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (request.mState == kRequestQueued) {
        request.mSampleCount = 0;
        return;
    }
    // Play what was fed, then finish.
    request.mSampleCount = static_cast<s32>(std::min<u32>(state.mSamplesSubmitted, 0x7FFFFFFFu));
    request.mLoopStart = -1;
    request.mState = kRequestFullyFed;
    if (slot == mCurrent) {
        mCurrentSampleCount = request.mSampleCount;
    }
}

void SndPlayer1::RemoveRequest(u32 slot) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (request.mpDecoder != nullptr) {
        request.mpDecoder->Release();
        request.mpDecoder = nullptr;
    }
    for (FeedSlot& feed : mFeedSlots) {
        if (feed.mState == kFeedFree || feed.mRequestSlot != slot) {
            continue;
        }
        if (feed.mpChunk != nullptr) {
            state.mBytesInFeedSlots -= std::min(state.mBytesInFeedSlots, feed.mpChunk->mSize);
            feed.mpStream->ReleaseChunk(feed.mpChunk);
        }
        feed = FeedSlot{};
    }
    if (state.mpStreamDesc != nullptr) {
        StreamPool* pool = state.mpPool;
        StreamPool::StreamDesc* desc = state.mpStreamDesc;
        state.mpStreamDesc = nullptr;
        state.mpStream = nullptr;
        mpSystem->Lock();
        pool->ReleaseStream(desc);
        mpSystem->Unlock();
    }
    if (state.mpNameCopy != nullptr) {
        mpSystem->Free(state.mpNameCopy);
        state.mpNameCopy = nullptr;
    }
    request.mState = kRequestFree;
    if (state.mExpel == 1 && mpVoice != nullptr) {
        mpVoice->ExpelAfterDecay();
    }
}

void SndPlayer1::RemoveAllRequests() {
    for (u32 slot = 0; slot < mRequestSlots; ++slot) {
        if (mpRequests[slot].mState != kRequestFree) {
            RemoveRequest(slot);
        }
    }
    mCurrent = 0;
    mHead = 0;
    mTail = 0;
    mSubmitCursor = 0;
    mDecodeCursor = 0;
    mSamplesPlayed = 0;
    mCurrentSampleCount = 0;
    // Without a last output value there is nothing to fade from.
    mDeclickLeft = mHasLastSamples != 0 ? kDeclickSamples : 0;
}

void SndPlayer1::AdvanceCurrentRequest() {
    mCurrent = static_cast<u8>(NextSlot(mCurrent));
    const Request& request = mpRequests[mCurrent];
    mCurrentId = request.mId;
    mCurrentRate = request.mSampleRate;
    mCurrentSampleCount = request.mSampleCount;
    mSamplesPlayed = 0;
}

}  // namespace qz::audio::core
