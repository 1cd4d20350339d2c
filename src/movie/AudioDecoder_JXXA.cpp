/*
 * Decodes chunked audio from a stream tap into interleaved 16-bit samples. Decode drives the work:
 * it runs one block decoder per channel into float regions, and when they run dry it calls
 * ReadNextChunk and FeedChunk for more, then converts and writes what it has. Init must succeed
 * and a tap must be set before sound comes out. The chunk being decoded stays held until the next
 * read or Shutdown. A mutex guards the id of the queued next request, which lets one request
 * follow another without a break.
 */
#include "movie/AudioDecoder_JXXA.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/files/ByteOrder.h"
#include "core/memory/AllocatorInterfaces.h"
#include "movie/FormatIds.h"

namespace qz::movie {

using qz::core::filesys::Stream;

namespace {

// Truncation toward zero, saturated to 16 bits.
int16_t ToSample(float value) {
    // Only NaN differs from itself. It would pass both range tests below and reach the cast, where
    // converting it is undefined.
    if (!(value == value)) {
        return 0;
    }
    // Input is already on the 16-bit scale: 1.9 becomes 1, -1.9 becomes -1, and 40000 becomes
    // 32767.
    if (value >= 32767.0f) {
        return 32767;
    }
    if (value <= -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(value);
}

uint32_t DecoderSize() {
    return sizeof(AudioDecoder_JXXA);
}

bool DecoderFormatSupported(uint32_t format) {
    return format == AUDIO_FORMAT_GUID_JXXA_BLK;
}

bool CreateDecoder(void* memory, AudioDecoderInitParams* params) {
    // Builds the object in memory the caller provides, which must hold DecoderSize() bytes. The
    // object exists even when Init then returns false.
    auto* decoder = new (memory) AudioDecoder_JXXA(params->mpAllocator);
    return decoder->Init(params->mpAllocator, params->mSampleRate, params->mChannels,
                         params->mBitsPerSample, params->mSampleCount);
}

const AudioDecoderDesc kDecoderDesc = {&DecoderSize, &DecoderFormatSupported, &CreateDecoder};

}  // namespace

const AudioDecoderDesc* AudioDecoder_JXXA::GetDecoderDesc() {
    return &kDecoderDesc;
}

AudioDecoder_JXXA::AudioDecoder_JXXA(ICoreAllocator* allocator) : mpAllocator(allocator) {}

AudioDecoder_JXXA::~AudioDecoder_JXXA() {
    Shutdown();
}

bool AudioDecoder_JXXA::Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
                             uint32_t bitsPerSample, uint32_t) {
    // Must come before the allocator is replaced, so that old buffers go back to the allocator
    // they came from.
    Shutdown();
    mpAllocator = allocator;
    // A rate below 16 would give a pass length of zero, and Decode would make no progress. The
    // channel limit keeps the fixed per-channel arrays in bounds.
    if (allocator == nullptr || channels == 0 || channels > kMaxChannels || sampleRate / 16 == 0) {
        return false;
    }
    mChannels = channels;
    mBitsPerSample = bitsPerSample;
    mSampleRate = sampleRate;
    // A sixteenth of a second: 3000 frames at 48000 Hz.
    mPassLength = sampleRate / 16;

    void* decoders =
        allocator->Alloc(sizeof(Snd::CJXXABLKDecf) * channels, "Snd::CJXXABLKDecf object", 1,
                         std::max<unsigned int>(4, alignof(Snd::CJXXABLKDecf)), 0);
    if (decoders == nullptr) {
        return false;
    }
    mpDecoders = static_cast<Snd::CJXXABLKDecf*>(decoders);
    for (uint32_t c = 0; c < channels; ++c) {
        new (&mpDecoders[c]) Snd::CJXXABLKDecf();
    }
    // Each channel gets its own headroom followed by one pass of samples. The headroom must be at
    // least two floats, since Decode reads and the block decoder writes just in front of the
    // output.
    const size_t floats = size_t{channels} * (mPassLength + kRegionHeadroom);
    mpChannelBuffer = static_cast<float*>(
        allocator->Alloc(sizeof(float) * floats, "Snd::CJXXABLKDecf decoder buffer", 4));
    if (mpChannelBuffer == nullptr) {
        // Also destroys and frees the decoders built above.
        Shutdown();
        return false;
    }
    std::fill(mpChannelBuffer, mpChannelBuffer + floats, 0.0f);
    for (uint32_t c = 0; c < channels; ++c) {
        mpRegions[c] = mpChannelBuffer + kRegionHeadroom + c * (mPassLength + kRegionHeadroom);
    }
    return true;
}

void AudioDecoder_JXXA::Shutdown() {
    if (mpChunk != nullptr && mpTap != nullptr) {
        mpTap->ReleaseChunk(mpChunk);
    }
    mpChunk = nullptr;
    if (mpAllocator != nullptr) {
        if (mpChannelBuffer != nullptr) {
            mpAllocator->Free(mpChannelBuffer, 0);
        }
        if (mpDecoders != nullptr) {
            // Relies on mChannels still holding the count that was constructed, so it is cleared
            // only at the end.
            for (uint32_t c = 0; c < mChannels; ++c) {
                mpDecoders[c].~CJXXABLKDecf();
            }
            mpAllocator->Free(mpDecoders, 0);
        }
    }
    mpChannelBuffer = nullptr;
    mpDecoders = nullptr;
    std::fill(std::begin(mpRegions), std::end(mpRegions), nullptr);
    mChannels = 0;
    mPassLength = 0;
}

// The first call sets the tap and the current request. Later calls keep that tap and only queue
// the id as next, replacing any id still waiting.
void AudioDecoder_JXXA::SetStreamTapHandle(Stream* tap, int32_t requestId) {
    if (mpTap == nullptr) {
        mpTap = tap;
        mCurrentRequestId = requestId;
        return;
    }
    mMutex.Lock();
    mNextRequestId = requestId;
    mMutex.Unlock();
}

void AudioDecoder_JXXA::ReadNextChunk() {
    if (mpChunk != nullptr) {
        mpTap->ReleaseChunk(mpChunk);
        mpChunk = nullptr;
    }
    if (mpTap == nullptr) {
        return;
    }
    const int32_t id = mpTap->TapRequestId();
    // Takes a chunk only when the tap is at a request this decoder knows; id 0 counts as none.
    // Otherwise mpChunk stays null, which tells Decode there is nothing to read now.
    if (id != 0 && id == mCurrentRequestId) {
        mpChunk = mpTap->GetChunk();
        return;
    }
    mMutex.Lock();
    if (id != 0 && id == mNextRequestId) {
        // With current 7 and next 8, a tap that has reached 8 makes 8 current and clears next, so
        // the switch happens exactly where the old request's chunks end.
        mCurrentRequestId = mNextRequestId;
        mNextRequestId = 0;
        mpChunk = mpTap->GetChunk();
    }
    mMutex.Unlock();
}

bool AudioDecoder_JXXA::StreamReadOut() {
    if (mpTap == nullptr) {
        return false;
    }
    mMutex.Lock();
    const int32_t next = mNextRequestId;
    mMutex.Unlock();
    // A queued request means more sound is coming, so the stream is not finished.
    if (next != 0) {
        return false;
    }
    // The request's chunks are all on the tap before it stops being read, so
    // its state is read before the tap is looked at.
    const int state = mpTap->GetRequestState(mCurrentRequestId);
    if (state == Stream::kRequestQueued || state == Stream::kRequestReading) {
        return false;
    }
    // While the tap still shows the current id, chunks of it are waiting to be read.
    return mpTap->TapRequestId() != mCurrentRequestId;
}

bool AudioDecoder_JXXA::FeedChunk() {
    const uint8_t* payload = mpChunk->mpData;
    const uint32_t size = mpChunk->mSize;
    // A chunk starts with a big-endian sample count and one big-endian offset per channel, 12
    // bytes for stereo. Offsets count from the end of this table.
    const uint32_t table = 4 + 4 * mChannels;
    if (payload == nullptr || size < table) {
        return false;
    }
    const uint32_t samples = JX::Endian::big_get(payload, 4);
    const uint32_t dataSize = size - table;
    uint32_t offsets[kMaxChannels] = {};
    for (uint32_t c = 0; c < mChannels; ++c) {
        offsets[c] = JX::Endian::big_get(payload + 4 + 4 * c, 4);
        // All offsets are checked before any decoder is fed, so a rejected chunk leaves no channel
        // ahead of the others. An offset equal to dataSize is allowed and gives an empty span.
        if (offsets[c] > dataSize) {
            return false;
        }
    }
    // The decoders ask for whole blocks; more than an int holds is no chunk.
    if (samples > 0x7FFFFFFFu) {
        return false;
    }
    for (uint32_t c = 0; c < mChannels; ++c) {
        // A channel's span ends where the next channel's data starts.
        uint32_t end = dataSize;
        // Searches all channels because offsets need not be in rising order. Offsets 0 and 600
        // with 1200 data bytes give each channel 600 bytes.
        for (uint32_t other = 0; other < mChannels; ++other) {
            if (offsets[other] > offsets[c] && offsets[other] < end) {
                end = offsets[other];
            }
        }
        mpDecoders[c].Feed(payload + table + offsets[c], static_cast<int>(end - offsets[c]),
                           static_cast<int>(samples));
    }
    return true;
}

// On entry mSampleFrameCount is the room in the block, in frames; on return it is the number
// written, which may be lower.
void AudioDecoder_JXXA::Decode(AudioRenderable** renderable) {
    AudioRenderable* block = *renderable;
    if (mpDecoders == nullptr || block == nullptr || block->mpData == nullptr) {
        if (block != nullptr) {
            block->mSampleFrameCount = 0;
        }
        return;
    }
    auto* out = static_cast<uint8_t*>(block->mpData);
    uint32_t remaining = block->mSampleFrameCount;
    uint32_t produced = 0;
    for (;;) {
        if (remaining == 0) {
            break;
        }
        // A request for 7000 frames with a pass of 3000 runs as 3000, 3000 and 1000.
        const uint32_t want = std::min(mPassLength, remaining);
        uint32_t counts[kMaxChannels] = {};
        // Channel 0 speaks for all: every decoder is fed the same sample count, and the loop
        // relies on them advancing in step.
        while (counts[0] < want) {
            int lastDecoded = 0;
            for (uint32_t c = 0; c < mChannels; ++c) {
                float* at = mpRegions[c] + counts[c];
                // The block decoder stores its history in the two floats in
                // front of the output. Where a feed ended inside a block,
                // that history is not the last two samples handed out, so
                // samples already decoded this pass are kept.
                const float kept[2] = {at[-2], at[-1]};
                lastDecoded = mpDecoders[c].Decode(&at, static_cast<int>(want - counts[c]));
                // With no samples yet this pass, both floats lie in the headroom and the decoder's
                // history there is left alone. With one sample, only the nearer float is output to
                // restore.
                if (counts[c] >= 2) {
                    mpRegions[c][counts[c] - 2] = kept[0];
                }
                if (counts[c] >= 1) {
                    mpRegions[c][counts[c] - 1] = kept[1];
                }
                counts[c] += static_cast<uint32_t>(lastDecoded);
            }
            if (lastDecoded == 0) {
                ReadNextChunk();
                if (mpChunk == nullptr) {
                    // Samples already decoded in this pass are still written out below.
                    break;
                }
                if (!FeedChunk()) {
                    // An offset table that does not fit: the chunk is skipped.
                    continue;
                }
            }
        }
        for (uint32_t i = 0; i < counts[0]; ++i) {
            for (uint32_t c = 0; c < mChannels; ++c) {
                const auto value = static_cast<uint16_t>(ToSample(mpRegions[c][i]));
                // The offset is in bytes: for stereo with produced 3000, frame 1 of the pass,
                // channel 1 lands at (3001 * 2 + 1) * 2 = 12006.
                uint8_t* at = out + (size_t{produced + i} * mChannels + c) * 2;
                // Low byte first whatever the host's byte order.
                at[0] = static_cast<uint8_t>(value & 0xFF);
                at[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        produced += counts[0];
        remaining -= counts[0];
        // Null here means the last read found nothing, so another pass would only find the same.
        if (mpChunk == nullptr) {
            break;
        }
    }
    block->mSampleFrameCount = produced;
    mTotalProduced += produced;
    // A short block alone may just mean data is late; the end flag also needs StreamReadOut. When
    // the last sample exactly fills a block, the chunk is still held, so the flag comes on a later
    // call.
    if (mpChunk == nullptr && StreamReadOut()) {
        block->mFlags |= AudioRenderable::kFlagSoundEnded;
    }
}

}  // namespace qz::movie
