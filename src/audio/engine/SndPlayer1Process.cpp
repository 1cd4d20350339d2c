// SndPlayer1's mixing pass: at most the samples of one fed chunk per call
// (the mixer calls again for the rest of the block), the wait before a
// scheduled start, and the fade after a stop.

#include <algorithm>

#include "audio/engine/Decoder.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PlayerOutput.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr auto Report = &ReportOutput;

}  // namespace

BufferStatus SndPlayer1::Declick(Mixer* mixer) {
    const u32 n = FadeToSilence(mixer, mChannels, mConfiguredChannels, mpLastSamples, &mDeclickLeft,
                                static_cast<u32>(std::max(mSamplesRequested, 0)));
    Report(mixer, n, mOutputRate, mChannels);
    if (mDeclickLeft == 0) {
        mHasLastSamples = 0;
    }
    return kBufferAvailable;
}

BufferStatus SndPlayer1::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    SndPlayer1* player = static_cast<SndPlayer1*>(plugIn);
    const int requested = std::clamp(player->mSamplesRequested, 0, static_cast<int>(kBlockSamples));
    if (player->mDeclickLeft > 0 && player->mHasLastSamples != 0) {
        return player->Declick(mixer);
    }

    // The first active request with something to play.
    Request* request = nullptr;
    for (u32 i = 0; i <= player->mRequestSlots; ++i) {
        Request& candidate = player->mpRequests[player->mCurrent];
        if (candidate.mState == kRequestFree) {
            break;
        }
        if (candidate.mState == kRequestFinished || candidate.mSampleCount == 0) {
            candidate.mState = kRequestFinished;
            player->AdvanceCurrentRequest();
            continue;
        }
        request = &candidate;
        break;
    }
    if (request == nullptr || request->mChannels == 0 || request->mpDecoder == nullptr) {
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return kBufferUnavailable;
    }
    const u32 requestSlot = player->mCurrent;
    if (request->mSampleRate != player->mOutputRate || request->mChannels != player->mChannels) {
        player->mOutputRate = request->mSampleRate;
        player->mChannels = request->mChannels;
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return kBufferAvailable;
    }

    // The decode cursor moves over freed slots up to the submit cursor.
    for (u32 i = 0;
         i < kFeedSlots && player->mFeedSlots[player->mDecodeCursor].mState == kFeedFree &&
         player->mDecodeCursor != player->mSubmitCursor;
         ++i) {
        player->mDecodeCursor = static_cast<u8>((player->mDecodeCursor + 1u) % kFeedSlots);
    }
    FeedSlot* feed = &player->mFeedSlots[player->mDecodeCursor];
    if (feed->mState != kFeedFed || feed->mRequestSlot != requestSlot) {
        if (request->mState == kRequestFullyFed && request->mLoopStart < 0 &&
            player->mSamplesPlayed > 0) {
            // Cut short by broken data and played out: nothing more comes.
            request->mState = kRequestFinished;
            player->AdvanceCurrentRequest();
        }
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return kBufferUnavailable;
    }

    // A scheduled start: silence up to the sample it falls on.
    if (request->mStartTime != 0.0) {
        const double delta = request->mStartTime - mixer->mBlockTime;
        if (delta > 0.0) {
            const float wait = static_cast<float>(delta * player->mOutputRate);
            if (wait >= static_cast<float>(kBlockSamples)) {
                player->mSamplesPlayed = 0;
                Report(mixer, 0, player->mOutputRate, player->mChannels);
                return kBufferUnavailable;
            }
            const float scaled = wait * mixer->mPitchFactor;
            const int offset = scaled > 0.0f ? static_cast<int>(scaled) : 0;
            if (offset > 0) {
                const u32 n = static_cast<u32>(std::min(offset, requested));
                for (u32 c = 0; c < std::min<u32>(request->mChannels, Mixer::kChannels); ++c) {
                    float* row = mixer->mpInput->LockChannel(c);
                    std::fill(row, row + n, 0.0f);
                }
                player->mSamplesPlayed = 0;
                Report(mixer, n, player->mOutputRate, request->mChannels);
                return kBufferAvailable;
            }
        }
        request->mStartTime = 0.0;
    }

    StackMemoryHandle reservation;
    player->mpSystem->mpStackAllocator->Alloc(
        &reservation, static_cast<int>(AlignUp(request->mDecoderSize, 128)));
    Decoder* decoder = request->mpDecoder;
    StreamState& state = player->mpStreamStates[requestSlot];
    int remaining = decoder->GetSamplesRemaining(feed->mDecoderSlot);

    // Moves to the next fed chunk of this request once one runs out.
    auto nextChunk = [&]() {
        while (remaining == 0 && feed->mState == kFeedFed) {
            feed->mState = kFeedConsumed;
            player->mDecodeCursor = static_cast<u8>((player->mDecodeCursor + 1u) % kFeedSlots);
            feed = &player->mFeedSlots[player->mDecodeCursor];
            if (feed->mState != kFeedFed || feed->mRequestSlot != requestSlot) {
                break;
            }
            remaining = decoder->GetSamplesRemaining(feed->mDecoderSlot);
        }
    };

    // After a seek the preroll is decoded and dropped, so that output starts
    // exactly at the requested sample.
    while (state.mPrerollLeft > 0 && remaining > 0) {
        const int k = std::min({state.mPrerollLeft, remaining, static_cast<int>(kBlockSamples)});
        const int got = decoder->Decode(mixer->mpInput, k);
        state.mPrerollLeft -= k;
        feed->mConsumed += static_cast<u32>(k);
        remaining -= k;
        if (got < k) {
            remaining = 0;
        }
        nextChunk();
        if (feed->mState != kFeedFed || feed->mRequestSlot != requestSlot) {
            break;
        }
    }

    int n = 0;
    if (feed->mState == kFeedFed && feed->mRequestSlot == requestSlot && remaining > 0) {
        n = decoder->Decode(mixer->mpInput, std::min(remaining, requested));
        Report(mixer, static_cast<u32>(n), request->mSampleRate, request->mChannels);

        player->mCurrentId = request->mId;
        if (player->mSamplesPlayed == 0) {
            player->mSamplesPlayed = request->mChunkStart + request->mSkip + state.mPrerollUsed;
            player->mCurrentRate = request->mSampleRate;
            player->mCurrentSampleCount = request->mSampleCount;
            // The id and duration change together, so that RequestDone never
            // sees the new id with the old duration of 0 in between passes.
            player->mAttributeValues[0].SetFloat(request->mId);
            player->mAttributeValues[2].SetDouble(static_cast<double>(request->mSampleCount) /
                                                  request->mSampleRate);
        }
        player->mSamplesPlayed += n;
        feed->mConsumed += static_cast<u32>(n);
        remaining -= n;
        if (player->mSamplesPlayed >= request->mSampleCount) {
            if (request->mLoopStart >= 0) {
                player->mSamplesPlayed = request->mLoopStart;
            } else {
                request->mState = kRequestFinished;
                player->AdvanceCurrentRequest();
            }
        }
        nextChunk();
    }

    player->mpSystem->mpStackAllocator->Free(&reservation);
    if (n == 0) {
        Report(mixer, 0, player->mOutputRate, player->mChannels);
        return requested > 0 ? kBufferUnavailable : kBufferAvailable;
    }
    KeepLastSamples(mixer, request->mChannels, player->mConfiguredChannels, player->mpLastSamples,
                    n);
    player->mHasLastSamples = 1;
    return kBufferAvailable;
}

}  // namespace qz::audio::core
