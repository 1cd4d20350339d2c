#pragma once

// What a container parser learns about a movie, and the state its tap
// filters share within one stream.

#include <cstdint>

#include "movie/FormatIds.h"

namespace qz::movie {

class IContainerParser {
public:
    // The decode thread polls the two ready words while the stream's I/O
    // thread fills the rest; the parsers set them last, with interrupts off.
    struct ContainerHeader {
        volatile uint32_t mVideoReady = 0;
        volatile uint32_t mAudioReady = 0;
        uint8_t mHasVideo = 0;
        uint8_t mFlipped = 0;
        uint32_t mVideoFormat = VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
        uint32_t mWidth = 0;
        uint32_t mHeight = 0;
        uint32_t mFrameCount = 0;
        float mFrameRate = 0.0f;
        uint8_t mHasAudio = 0;
        uint32_t mAudioFormat = AUDIO_FORMAT_GUID_UNKNOWNFORMAT;
        uint32_t mSampleRate = 0;
        uint32_t mChannels = 0;
        uint32_t mBitsPerSample = 0;
        float mLength = 0.0f;
        uint32_t mSampleCount = 0;
    };

    // What the parse call made for one filter left for the filters of the
    // next piece: the kind of payload still to deliver and its size.
    enum PendingKind : uint32_t {
        kPendingNone = 0,
        kPendingVideo = 1,
        kPendingAudio = 2,
        kPendingSubtitle = 3,
        kPendingData = 4,
    };

    struct FilterContext {
        uint32_t mPendingKind = kPendingNone;
        uint32_t mPendingSize = 0;
        const char* mpSubtitleChunkId = nullptr;  // four characters
        const char* mpAudioStreamId = nullptr;    // two characters
        const char* mpDataChunkId = nullptr;      // four characters
    };
};

// Stores `value` in a word another thread polls, with interrupts off.
void SetPolledWord(volatile uint32_t* word, uint32_t value);
// Reads such a word, with interrupts off.
uint32_t GetPolledWord(const volatile uint32_t* word);

}  // namespace qz::movie
