#include "audio/engine/SndPlayer1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/Decoder.h"
#include "audio/engine/FToI.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlayerOutput.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

constexpr u32 kPieceAlignment = 8;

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

}  // namespace

SndPlayer1::Stream::ParserFunction SndPlayer1::ParserFor(u8 version) {
    return version != 0 ? &Format1ChunkParser : &Format0ChunkParser;
}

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
    static PlugInDescRunTime desc = MakePlayerDesc<SndPlayer1>(
        "SndPlayer1", MakePlugInId('S', 'n', 'P', '1'), parameters, events, 1, 3, 6);
    return &desc;
}

u32 SndPlayer1::GetSize(const PlugInConfig1* config) {
    u32 size = PlayerWithLastSamplesSize(sizeof(SndPlayer1), config->mChannels, kPieceAlignment);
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
    player->mpLastSamples =
        PlaceLastSamples(cursor, sizeof(SndPlayer1), player->mChannels, kPieceAlignment);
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

}  // namespace qz::audio::core
