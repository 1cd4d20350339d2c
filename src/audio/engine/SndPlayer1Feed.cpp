// SndPlayer1's timer client: keeps the feed slots full, first for the
// current request and then for those queued behind it, from memory or from
// the stream, through loops and sample ends.

#include <algorithm>

#include "audio/engine/Decoder.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

// Chunks a memory walk may skip before it counts the data as broken (an
// 'E' chunk that leads back to itself).
constexpr int kMaxSkippedChunks = 64;

}  // namespace

// ---- Timer client (audio thread, after the command walk) ----

void SndPlayer1::QzacTimerClient(void* context, float /*seconds*/) {
    SndPlayer1* player = static_cast<SndPlayer1*>(context);
    // A player without a voice is still served. With a voice in any state but active, the whole
    // run is skipped, cleanup included, so feed slots and requests stay as they are.
    if (player->mpVoice != nullptr && player->mpVoice->mExpelState != kExpelStateActive) {
        return;
    }
    player->RunTimer();
}

// Returns stream chunks whose feed slots are marked consumed. A slot is kept while the decoder
// still reports samples remaining in it, so the chunk's bytes are not handed back to the stream
// too early.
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
            // The counter is unsigned, so the subtraction is capped at its present value to keep
            // it from wrapping below zero. The size has to be read before ReleaseChunk gives the
            // chunk up.
            state.mBytesInFeedSlots -= std::min(state.mBytesInFeedSlots, feed.mpChunk->mSize);
            feed.mpStream->ReleaseChunk(feed.mpChunk);
        }
        feed = FeedSlot{};
    }
}

// Frees requests strictly in queue order and stops at the first one that is not finished. With 3
// slots, the head at 2 and slots 2 and 0 finished, the head moves 2, 0, 1.
void SndPlayer1::RequestCleanup() {
    for (u32 i = 0; i < mRequestSlots && mpRequests[mHead].mState == kRequestFinished; ++i) {
        RemoveRequest(mHead);
        mHead = static_cast<u8>(NextSlot(mHead));
    }
}

void SndPlayer1::UpdateAttributes() {
    const Request& current = mpRequests[mCurrent];
    const bool active = current.mState >= kRequestQueued && current.mState <= kRequestFullyFed;
    // Only an idle player with no pending play reports the last issued id with zero times. If a
    // play is pending, the values of the current request stay published instead.
    if (!active && mpExternal->mPendingPlays == 0) {
        mCurrentId = mpExternal->mLastIssuedId;
        mAttributeValues[0].SetFloat(mCurrentId);
        mAttributeValues[1].SetDouble(0.0);
        mAttributeValues[2].SetDouble(0.0);
        return;
    }
    mAttributeValues[0].SetFloat(mCurrentId);
    const double rate = mCurrentRate;
    // Position and length are published in seconds: 24000 samples played at a rate of 48000 give
    // 0.5. A rate of zero gives 0 rather than a division by zero.
    mAttributeValues[1].SetDouble(rate > 0.0 ? mSamplesPlayed / rate : 0.0);
    mAttributeValues[2].SetDouble(rate > 0.0 ? mCurrentSampleCount / rate : 0.0);
}

// Cleanup comes first so that slots freed in this run can be filled again in the same run. Feeding
// then starts at the current request and goes on to later ones only when those before it need no
// more data.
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
        // A sample count of 0 also marks a request that failed before it started, so it is passed
        // over just like one that is fully fed. Coming back round to the current slot ends the
        // walk.
        const bool moveOn = request.mSampleCount == 0 || request.mState >= kRequestFullyFed;
        if (moveOn) {
            slot = NextSlot(slot);
            if (slot == mCurrent) {
                break;
            }
            continue;
        }
        // Feed slots are filled in ring order, so a busy slot at the cursor stops feeding even if
        // another slot is free.
        if (mFeedSlots[mSubmitCursor].mState != kFeedFree) {
            break;
        }
        StreamState& state = mpStreamStates[slot];
        if (state.mpStreamDesc != nullptr && mpVoice != nullptr) {
            state.mpStreamDesc->mPriority = mpVoice->mPriority;
        }
        if (request.mState == kRequestQueued) {
            // On failure the request stays queued. Either it is tried again on the next run, or
            // its sample count has become 0 and the next run passes over it. Later requests are
            // not fed in this run.
            if (!StartRequest(slot)) {
                break;
            }
            request.mState = kRequestStarted;
            continue;
        }
        bool ok = true;
        // The test is for equality, so a chunk must end exactly at the loop start. With a loop
        // start of 1000, chunks of 500 samples reach it after two, while chunks of 600 go from 600
        // to 1200 and miss it.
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

// Gets a queued request going: reads the header from the stream if it is not known yet, creates
// the decoder and feeds the first chunk. It can be called again after a false return, because a
// header already read leaves the channel count set and that part is then skipped.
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
        // The header must be parsed before the release below, as its bytes belong to the stream's
        // chunk.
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
        // A loop start at or past the end counts as no loop: 5000 in a sample of 4000 becomes -1.
        request.mLoopStart =
            header.mLoop != 0 && header.mLoopStart < request.mSampleCount ? header.mLoopStart : -1;
        state.mCodec = header.mCodec;
        state.mPlayType = header.mPlayType;
        state.mMemorySamples = header.mMemorySamples;
        state.mLoopOffset = header.mLoopOffset;
        if (request.mSampleCount == 0) {
            return false;
        }
        // Two passes of the loop are queued here. HandleSampleEnd adds one more each time a pass
        // ends, which keeps the stream supplied ahead of the feeding.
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
        // Play type 2 also takes this branch: its first chunk comes from memory even when a stream
        // is open, which is why the memory source is asked for explicitly.
        state.mpMemoryCursor = state.mpData + state.mSeekFileOffset;
        fed = SubmitMemoryChunk(slot, type, seek);
    }
    // The decoder is given back even when the stream merely has no chunk yet, because the next
    // attempt creates a new one and would otherwise lose this one.
    if (!fed) {
        if (request.mpDecoder != nullptr) {
            request.mpDecoder->Release();
            request.mpDecoder = nullptr;
        }
        return false;
    }
    return true;
}

// Finds the next chunk worth handing to the caller, from the stream or at the memory cursor,
// dropping skipped types on the way. kWait can come only from the stream. On kReady a stream chunk
// is still held, and the caller must release it or store it in a feed slot.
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
            // A size below the chunk header cannot be valid, and a size of 0 would leave the
            // cursor on the same chunk.
            if (chunk.mSize < kChunkHeaderBytes) {
                return ChunkResult::kBroken;
            }
            // The cursor moves on before the chunk is used, so a caller that needs this chunk's
            // address must save the cursor beforehand. An end chunk leads to the loop chunk; if
            // there is none, the cursor becomes null and the next memory fetch returns kBroken.
            state.mpMemoryCursor =
                chunk.mpData[0] == kChunkTypeEnd ? state.mpLoopChunk : chunk.mpData + chunk.mSize;
        }
        const u8 type = chunk.mpData[0];
        // A header is handed out only while the channel count is unknown, which is the case
        // StartRequest waits for.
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
            // A finished read is not enough to end the request: Gettable must also be 0, so data
            // that is read but not yet fetched still gets played.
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
    // Memory never has to be waited for, so any result but kReady ends the request.
    if (GetNextChunk(slot, &chunk, ChunkSource::kMemory) != ChunkResult::kReady) {
        EndRequestEarly(slot);
        return false;
    }
    return SubmitChunk(chunk, slot, type, seek);
}

bool SndPlayer1::SubmitChunk(const NextChunk& chunk, u32 slot, FeedType type, bool seek) {
    Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    // The sample count is read only if the chunk is long enough to hold it. A count above
    // 0x7FFFFFFF is refused below because Feed takes an int.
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
    // Skip and seek data go only with the first chunk after a seek. Later chunks pass 0 and null,
    // so nothing is skipped twice.
    const int decoderSlot = decoder->Feed(
        chunk.mpData + kDataChunkHeaderBytes, static_cast<int>(samples), type,
        seek ? request.mSkip : 0, seek ? state.mpSeekData : nullptr,
        seek ? state.mSeekDataFormat : 0, static_cast<int>(chunk.mSize - kDataChunkHeaderBytes));
    FeedSlot& feed = mFeedSlots[mSubmitCursor];
    // The feed slot now holds the stream chunk until FeedCleanup or RemoveRequest releases it. For
    // memory chunks both pointers are null and there is nothing to release.
    feed.mpChunk = chunk.mpChunk;
    feed.mpStream = chunk.mpChunk != nullptr ? state.mpStream : nullptr;
    feed.mConsumed = 0;
    feed.mDecoderSlot = static_cast<u8>(decoderSlot);
    feed.mState = kFeedFed;
    feed.mRequestSlot = static_cast<u8>(slot);
    mSubmitCursor = static_cast<u8>((mSubmitCursor + 1u) % kFeedSlots);
    if (chunk.mpChunk != nullptr) {
        // This adds the stream's own chunk size, not the possibly smaller size that was fed, so
        // that it matches what is subtracted on release.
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
        // The cursor must be saved before the submit, which moves it past the loop's first chunk.
        // HandleSampleEnd returns to this address for each further pass.
        state.mpLoopChunk = state.mpMemoryCursor;
        return SubmitMemoryChunk(slot, kFeedReset, false);
    }
    return StreamNextChunk(slot, kFeedReset, false);
}

// Without a loop it returns true and the request is done. With one, it moves the position back to
// the loop start and feeds the first chunk of the next pass at once, so RunTimer does not see the
// loop start position again.
bool SndPlayer1::HandleSampleEnd(u32 slot, bool* failed) {
    const Request& request = mpRequests[slot];
    StreamState& state = mpStreamStates[slot];
    if (request.mLoopStart < 0) {
        return true;
    }
    const u32 loopStart = static_cast<u32>(request.mLoopStart);
    switch (state.mPlayType) {
        case kPlayTypeMemory:
            // Set back before the submit, which adds to it. With a loop start of 1000, a sample
            // count of 5000 and a next chunk of 500, the value goes from 5000 to 1000 to 1500.
            state.mSamplesSubmitted = loopStart;
            // For a loop start of 0 the first chunk was already fed by StartRequest, so
            // HandleLoopStart did not save a loop chunk and the pass restarts at the beginning of
            // the data.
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
    // Nothing has been fed yet, so a count of 0 is enough to make RunTimer pass over the request.
    if (request.mState == kRequestQueued) {
        request.mSampleCount = 0;
        return;
    }
    // Play what was fed, then finish.
    request.mSampleCount = static_cast<s32>(std::min<u32>(state.mSamplesSubmitted, 0x7FFFFFFFu));
    request.mLoopStart = -1;
    request.mState = kRequestFullyFed;
    if (slot == mCurrent) {
        // This is a copy taken when the request became current, and the published length is
        // computed from it, so it has to follow the shortened count.
        mCurrentSampleCount = request.mSampleCount;
    }
}

// Releases what the request holds in a fixed order: chunks go back to their stream before the
// stream goes back to its pool, since releasing a chunk needs the stream.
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
    // Every request in use has been removed along with its feed slots, so the ring indices can all
    // restart at 0 together.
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
