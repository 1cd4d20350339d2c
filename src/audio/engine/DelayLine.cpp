/*
 * Keeps a ring of past samples per channel and runs a recursive filter over it block by block. For
 * each channel, ApplyFilter copies the history at the current delay, and at the previous one
 * during a change, into scratch memory, lets the filter write new line input behind it and stores
 * that input in the ring. The channels share one write position and one set of length counters,
 * which move on after the last channel. Init, SetFilter, SetLocalBuffer and Reset come before the
 * first ApplyFilter; SetDelay and Resize belong between blocks.
 */
#include "audio/engine/DelayLine.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "audio/engine/SampleBuffer.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

// Strides are computed wide: a maximum delay near the top of the int range
// must fail its allocation, not wrap into a small ring.
int64_t ClearLowFive(int64_t value) {
    return value & ~int64_t{31};
}

int AlignRead(int value) {
    return static_cast<int>(ClearLowFive(int64_t{value} + 31));
}

}  // namespace

// Takes room for one channel even when channels is 0, and gives null when the byte count does not
// fit 32 bits.
float* DelayLine::AllocateRing(int channels, int stride) const {
    const int64_t floats = int64_t{std::max(channels, 1)} * stride;
    if (stride <= 0 || floats * int64_t{sizeof(float)} > int64_t{UINT32_MAX}) {
        return nullptr;
    }
    return static_cast<float*>(System::spInstance->Alloc(
        static_cast<u32>(floats * int64_t{sizeof(float)}), kBufferName, kBufferAlignment));
}

int DelayLine::Init(int channels, int maximumDelay, int tapExtent) {
    const int64_t maximum = std::max<int64_t>(maximumDelay, int64_t{tapExtent} + 255);
    // The first term exceeds the maximum delay, so the longest tap never lands on the write
    // position; the second adds room for wider taps. A small request with extent 1 gives 256 and a
    // stride of 288; extent 2 gives 257 and 288 + 32 = 320.
    const int64_t stride = ClearLowFive(maximum + 32) + ClearLowFive(int64_t{tapExtent} + 30);
    if (channels < 0 || stride > INT32_MAX) {
        return 0;
    }
    float* buffer = AllocateRing(channels, static_cast<int>(stride));
    if (buffer == nullptr) {
        return 0;
    }
    // The old ring goes only once the new one exists, so a failed Init leaves the line as it was.
    if (mpBuffer != nullptr) {
        System::spInstance->Free(mpBuffer);
    }
    mpBuffer = buffer;
    mMaximumDelay = static_cast<int>(maximum);
    mTapExtent = tapExtent;
    mStride = static_cast<int>(stride);
    mValidLength = mStride;
    mWritePosition = 0;
    mChannels = channels;
    return 1;
}

int DelayLine::Resize(int maximumDelay) {
    if (mpBuffer == nullptr) {
        return Init(mChannels, maximumDelay, mTapExtent);
    }
    const int64_t newStride = ClearLowFive(int64_t{maximumDelay} + 32);
    if (mStride >= newStride) {
        mMaximumDelay = maximumDelay;
        return 1;
    }
    if (newStride > INT32_MAX) {
        return 0;
    }
    float* buffer = AllocateRing(mChannels, static_cast<int>(newStride));
    if (buffer == nullptr) {
        return 0;
    }
    // The newest history moves to the end of each new run, oldest first, so
    // that with the write position at 0 every kept sample has the same delay
    // as before.
    const int kept = std::min(mCleanLength, mStride);
    for (int c = 0; c < mChannels; ++c) {
        const ChannelPointers pointers = CalcChannelPointers(c, 0);
        float* run = buffer + static_cast<int64_t>(c) * newStride;
        ReadData(pointers, run + (newStride - kept), kept, kept);
    }
    System::spInstance->Free(mpBuffer);
    mpBuffer = buffer;
    mMaximumDelay = maximumDelay;
    mStride = static_cast<int>(newStride);
    // mValidLength keeps its old value, so GetValidDelaySamples admits a longer delay only after
    // enough blocks have been written; this is what holds Delay in its waiting state.
    mWritePosition = 0;
    return 1;
}

bool DelayLine::ResizeNeeded(int delay) const {
    return mStride < ClearLowFive(int64_t{delay} + 32);
}

// The stride, channel count and tap extent survive, so a later Resize can rebuild the line through
// Init.
void DelayLine::Release() {
    if (mpBuffer != nullptr) {
        System::spInstance->Free(mpBuffer);
    }
    mpBuffer = nullptr;
    mpFilter = nullptr;
    mpLocalBuffer = nullptr;
    mMaximumDelay = 0;
}

void DelayLine::Reset(int delay) {
    // Nothing is erased here: a clean length of 0 marks the whole ring as stale, and
    // IncrementalClean silences what is read from it. Missing history counts as silence, so a
    // delay up to the maximum is valid at once.
    mCleanLength = 0;
    mValidLength = mStride;
    mWritePosition = 0;
    // A tap outside 1..stride would read the present or beyond the ring.
    mDelay = std::clamp(delay, 1, std::max(mStride, 1));
    mDelayChanged = 0;
}

void DelayLine::SetDelay(int delay) {
    delay = std::clamp(delay, 1, std::max(mStride, 1));
    if (delay != mDelay) {
        mPreviousDelay = mDelay;
        mDelay = delay;
        mDelayChanged = 1;
    }
}

int DelayLine::GetValidDelaySamples() const {
    return std::min(mValidLength, mMaximumDelay);
}

DelayLine::ChannelPointers DelayLine::CalcChannelPointers(int channel, int offset) const {
    ChannelPointers pointers;
    pointers.mpStart = mpBuffer + static_cast<int64_t>(channel) * mStride;
    pointers.mpEnd = pointers.mpStart + mStride;
    pointers.mpPresent = pointers.mpStart + (mWritePosition + offset) % mStride;
    return pointers;
}

float* DelayLine::GetPointerToDelay(const ChannelPointers& pointers, int delay) const {
    // Delays never exceed the stride, so one wrap is enough.
    const int64_t index = (pointers.mpPresent - pointers.mpStart) - delay;
    return pointers.mpStart + (index < 0 ? index + mStride : index);
}

int DelayLine::ReadData(const ChannelPointers& pointers, float* destination, int delay,
                        int count) const {
    // Samples past the present do not exist yet, so a short delay yields fewer than count;
    // LoadTaps relies on the returned number.
    const int n = std::min(count, delay);
    if (n <= 0) {
        return 0;
    }
    const float* source = GetPointerToDelay(pointers, delay);
    const int first = std::min<int>(n, static_cast<int>(pointers.mpEnd - source));
    std::memcpy(destination, source, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(destination + first, pointers.mpStart,
                static_cast<size_t>(n - first) * sizeof(float));
    return n;
}

void DelayLine::WriteData(const ChannelPointers& pointers, const float* source, int offset,
                          int count) const {
    if (count <= 0 || count >= mStride) {
        return;
    }
    float* destination =
        pointers.mpStart + (pointers.mpPresent - pointers.mpStart + offset) % mStride;
    const int first = std::min<int>(count, static_cast<int>(pointers.mpEnd - destination));
    std::memcpy(destination, source, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(pointers.mpStart, source + first,
                static_cast<size_t>(count - first) * sizeof(float));
}

float* DelayLine::LoadTaps(const ChannelPointers& pointers, Tap* taps, int tapCount) const {
    // Two taps are read older first, so that where they overlap the younger
    // one points into data already read.
    int first = 0;
    int second = 1;
    if (tapCount == 2 && taps[1].mDelay > taps[0].mDelay) {
        std::swap(first, second);
    }
    taps[0].mOrder = first;
    taps[1 % tapCount].mOrder = tapCount == 2 ? second : first;

    float* cursor = mpLocalBuffer;
    Tap& older = taps[first];
    // The read starts at a multiple of 32, pre samples before the tap. Delay 100 with length 256
    // gives 128, pre 28 and a request of 288, cut to 128 at the present. The tap's 100 old samples
    // then run straight into the write area at cursor, which lets a filter read what it wrote
    // earlier in the same block.
    const int alignedDelay = AlignRead(older.mDelay);
    const int pre = alignedDelay - older.mDelay;
    const int read = ReadData(pointers, cursor, alignedDelay, AlignRead(older.mLength + pre));
    older.mpData = cursor + pre;
    cursor += read;
    // The delay of the oldest sample not yet read; 0 means the read reached the present.
    const int firstUnread = alignedDelay - read;
    if (tapCount < 2) {
        return cursor;
    }

    Tap& younger = taps[second];
    const int alignedDelay2 = AlignRead(younger.mDelay);
    const int pre2 = alignedDelay2 - younger.mDelay;
    const int length2 = AlignRead(younger.mLength + pre2);
    if (alignedDelay2 <= firstUnread) {
        younger.mpData = cursor + pre2;
        cursor += ReadData(pointers, cursor, alignedDelay2, length2);
    } else {
        // Scratch holds consecutive samples from alignedDelay on, so the younger tap is an offset
        // into it and only its missing tail is read. Old delay 1000 with length 128 reads 160 and
        // leaves 864; new delay 900 with length 256 starts at 1024 - 900 = 124 and needs 864 -
        // (928 - 288) = 224 more.
        younger.mpData = mpLocalBuffer + (alignedDelay - younger.mDelay);
        const int more = std::max(0, firstUnread - (alignedDelay2 - length2));
        cursor += ReadData(pointers, cursor, firstUnread, more);
    }
    return cursor;
}

void DelayLine::IncrementalClean(int count, int offset, IFilter::LocationParams* location) const {
    if (mCleanLength >= mStride) {
        return;
    }
    const int tapLength = count + mTapExtent - 1;
    // Tap sample i is mDelay - i old at offset 0, so it is stale while that exceeds the samples
    // written since Reset. Delay 1000 after 768 samples silences the first 232 of 256.
    const int m = std::min(tapLength, mDelay - mCleanLength - offset);
    if (m > 0) {
        std::fill(location->mpTap, location->mpTap + m, 0.0f);
    }
    if (location->mpOldTap != nullptr) {
        // The old tap is loaded for the fade only, so clearing stops there too.
        const int m2 = std::min(
            {mPreviousDelay - mCleanLength - offset, mTapExtent + kFadeSamples - 1, tapLength});
        if (m2 > 0) {
            std::fill(location->mpOldTap, location->mpOldTap + m2, 0.0f);
        }
    }
}

int DelayLine::MarshalDelayData(int channel, int count, int offset,
                                IFilter::LocationParams* location) {
    const ChannelPointers pointers = CalcChannelPointers(channel, offset);
    Tap taps[2];
    taps[0].mDelay = mDelay;
    taps[0].mLength = count + mTapExtent - 1;
    int tapCount = 1;
    if (mDelayChanged != 0) {
        taps[1].mDelay = mPreviousDelay;
        taps[1].mLength = std::min(count, kFadeSamples) + mTapExtent - 1;
        tapCount = 2;
    }
    float* end = LoadTaps(pointers, taps, tapCount);
    // For 256 samples with extent 1, the old tap takes at most 160 floats, the new one 288 and the
    // write area 256: the 704 that Delay provides.
    assert(end + count <= mpLocalBuffer + mLocalBufferSize);
    location->mpTap = taps[0].mpData;
    location->mpOldTap = tapCount == 2 ? taps[1].mpData : nullptr;
    location->mpWrite = end;
    IncrementalClean(count, offset, location);
    return count;
}

void DelayLine::ApplyFilter(int count, const SampleBuffer* input, const SampleBuffer* output,
                            IFilter::FilterOutputMode mode) {
    if (mpBuffer == nullptr || mpFilter == nullptr || mpLocalBuffer == nullptr || count <= 0) {
        return;
    }
    float ramp[kFadeSamples];
    if (mDelayChanged != 0) {
        // The old tap's weight runs from 127/128 down to 0, so the fade ends wholly on the new
        // delay.
        float weight = 0.9921875f;
        for (float& r : ramp) {
            r = weight;
            weight -= 1.0f / 128.0f;
        }
    }
    for (int c = 0; c < mChannels; ++c) {
        IFilter::LocationParams location;
        location.mpInput = input->LockChannel(static_cast<u32>(c));
        location.mpOutput = output->LockChannel(static_cast<u32>(c));
        MarshalDelayData(c, count, 0, &location);
        // Advance moves mpWrite, so the start of the write area is kept for WriteData.
        const float* written = location.mpWrite;
        if (mDelayChanged != 0) {
            const int fade = std::min(kFadeSamples, count);
            location.mpRamp = ramp;
            mpFilter->mApply(mpFilter, fade, mode, c, &location);
            location.Advance(fade);
            // Without an old tap the filter takes its plain path for the rest of the block, which
            // may be empty.
            location.mpOldTap = nullptr;
            location.mpRamp = nullptr;
            mpFilter->mApply(mpFilter, count - fade, mode, c, &location);
        } else {
            mpFilter->mApply(mpFilter, count, mode, c, &location);
        }
        WriteData(CalcChannelPointers(c, 0), written, 0, count);
    }
    mWritePosition = static_cast<int>((int64_t{mWritePosition} + count) % mStride);
    mCleanLength = static_cast<int>(std::min<int64_t>(int64_t{mCleanLength} + count, mStride));
    mValidLength = static_cast<int>(std::min<int64_t>(int64_t{mValidLength} + count, mStride));
    mDelayChanged = 0;
}

}  // namespace qz::audio::core
