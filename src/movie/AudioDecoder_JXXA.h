#pragma once

// The movie's XA audio decoder: pulls audio data chunks from the movie's
// audio tap on demand, decodes each channel with its own block decoder and
// hands interleaved 16-bit little-endian PCM to the audio renderer, on the
// audio engine's thread.

#include <cstdint>

#include "core/files/stream/Stream.h"
#include "core/thread/Mutex.h"
#include "movie/MovieInterfaces.h"
#include "movie/MovieSnd.h"

namespace qz::movie {

class AudioDecoder_JXXA final : public IAudioDecoder {
public:
    static constexpr uint32_t kMaxChannels = 6;
    // Floats of room in front of each channel's region for the history the
    // block decoder writes there.
    static constexpr uint32_t kRegionHeadroom = 4;

    explicit AudioDecoder_JXXA(ICoreAllocator* allocator = nullptr);
    ~AudioDecoder_JXXA() override;

    // False for channel counts of 0 or above 6, a rate under 16 Hz (no
    // frames per pass) or a failed allocation.
    bool Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
              uint32_t bitsPerSample, uint32_t sampleCount) override;
    void Shutdown() override;
    // The first call sets the tap and the current request; a later one
    // queues a replay's request, taken up once the current one runs dry.
    void SetStreamTapHandle(qz::core::filesys::Stream* tap, int32_t requestId) override;
    // Marks the block with `AudioRenderable::kFlagSoundEnded` when it runs
    // out of chunks for good.
    void Decode(AudioRenderable** renderable) override;

    uint32_t GetPassLength() const { return mPassLength; }
    uint64_t GetTotalProduced() const { return mTotalProduced; }

    static const AudioDecoderDesc* GetDecoderDesc();

private:
    void ReadNextChunk();
    // Whether the sound's stream request has been read to its end and none
    // of its chunks is left on the tap, with no replay's request behind it.
    bool StreamReadOut();
    // Feeds the channels from the current chunk; false when its offset
    // table does not fit its payload.
    bool FeedChunk();

    qz::core::filesys::Stream::ChunkInfo* mpChunk = nullptr;
    ICoreAllocator* mpAllocator = nullptr;
    int32_t mCurrentRequestId = 0;
    int32_t mNextRequestId = 0;
    qz::core::filesys::Stream* mpTap = nullptr;
    JX::Thread::Mutex mMutex;
    uint32_t mChannels = 0;
    uint32_t mBitsPerSample = 0;
    uint32_t mSampleRate = 0;
    float* mpChannelBuffer = nullptr;
    Snd::CJXXABLKDecf* mpDecoders = nullptr;
    float* mpRegions[kMaxChannels] = {};
    uint32_t mPassLength = 0;
    uint64_t mTotalProduced = 0;
};

}  // namespace qz::movie
