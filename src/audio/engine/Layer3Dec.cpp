/*
 * Decodes MPEG Layer III frames, one per decode call, behind four callbacks that a DecoderDesc
 * hands to the generic Decoder. The Layer3Dec object is built and destroyed in place inside the
 * decoder's state memory. DecodeEvent takes a new request when the last one's samples run out,
 * opens or re-seeks the stream, calls Decode, scales the result and steps to the next frame.
 * Decode parses the header and side information, adds the frame's main data to the bit reservoir,
 * then reads the granules from there.
 */
#include "audio/engine/Layer3Dec.h"

#include <algorithm>
#include <new>

#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

u32 GetSize(unsigned /*channels*/, unsigned* alignment) {
    *alignment = 16;
    return Decoder::kStateOffset + static_cast<u32>(sizeof(Layer3Dec));
}

int CreateInstanceEvent(Decoder* decoder) {
    auto* dec = new (decoder->StateMemory()) Layer3Dec(decoder->mpSystem);
    // Both histories exist for two channels whatever the instance's count,
    // so a stream of either mode decodes.
    if (!dec->AllocateSynth(2) || !dec->AllocateHybrid(2)) {
        dec->~Layer3Dec();
        return 0;
    }
    dec->mCreated = true;
    return 1;
}

void ReleaseEvent(Decoder* decoder) {
    decoder->State<Layer3Dec>()->~Layer3Dec();
}

void Silence(SampleBuffer* out, u32 channels, u32 samples) {
    for (u32 c = 0; c < channels; ++c) {
        std::fill(out->LockChannel(c), out->LockChannel(c) + samples, 0.0f);
    }
}

int DecodeEvent(Decoder* decoder, SampleBuffer* out, int /*count*/) {
    Layer3Dec* dec = decoder->State<Layer3Dec>();
    const u32 channels = decoder->mChannels;
    if (dec->mSamplesLeft <= 0) {
        const RequestDesc* request = decoder->GetCurrentRequestDesc();
        if (request == nullptr) {
            return 0;
        }
        // Apart from a fresh instance, only a reset feed reopens the stream. Other requests carry
        // on with the reservoir intact, so their first frame can still refer back to bytes of the
        // previous request.
        if (request->mFeedType == kFeedReset) {
            dec->Reset();
            dec->mNeedsOpen = 1;
        }
        dec->mpFrame = request->mpData;
        dec->mpEnd = request->mpData == nullptr ? nullptr : request->mpData + request->mDataBytes;
        dec->mSamplesLeft = request->mEndSample;
    }
    const u32 available =
        dec->mpFrame == nullptr ? 0u : static_cast<u32>(dec->mpEnd - dec->mpFrame);
    int result = -1;
    if (dec->mNeedsOpen != 0) {
        dec->mNeedsOpen = 0;
        result = dec->Open(dec->mpFrame, available);
    } else {
        dec->Seek(dec->mpFrame, available);
        result = 0;
    }
    // A stereo stream decodes both its channels even when the instance has fewer, so a missing
    // channel is written to scratch memory.
    float* planes[2] = {channels > 0 ? out->LockChannel(0) : dec->mScratch[0],
                        channels > 1 ? out->LockChannel(1) : dec->mScratch[1]};
    if (result == 0) {
        result = dec->Decode(planes, static_cast<int>(channels));
    }
    // A frame that fails keeps the previous frame's length: silence, and
    // decoding resumes at the next frame.
    const int samples = dec->mLastSamplesPerFrame;
    if (result != 0) {
        Silence(out, channels, static_cast<u32>(samples));
    } else {
        constexpr float kScale = 1.0f / 32768.0f;
        for (u32 c = 0; c < channels; ++c) {
            float* p = out->LockChannel(c);
            // Four at a time, which the compiler makes one vector product.
            int i = 0;
            for (; i + 4 <= samples; i += 4) {
                for (int j = 0; j < 4; ++j) {
                    p[i + j] *= kScale;
                }
            }
            for (; i < samples; ++i) {
                p[i] *= kScale;
            }
        }
    }
    // Channels beyond the stream's two stay silent.
    for (u32 c = 2; c < channels; ++c) {
        std::fill(out->LockChannel(c), out->LockChannel(c) + samples, 0.0f);
    }
    dec->mSamplesLeft -= samples;
    // The stored frame size leaves out the 4-byte header, so a size of 413 steps 417 bytes. Before
    // any header has parsed there is no length to go by and the rest of the data is dropped; the
    // min keeps mpFrame from passing mpEnd.
    const u32 step =
        dec->mLastFrameBytes < 0 ? available : static_cast<u32>(dec->mLastFrameBytes) + 4u;
    dec->mpFrame = dec->mpFrame == nullptr ? nullptr : dec->mpFrame + std::min(step, available);
    return samples;
}

}  // namespace

DecoderDesc* Layer3Dec::GetDecoderDesc() {
    static DecoderDesc sDesc = MakeLayer3DecoderDesc(&GetSize, &CreateInstanceEvent, &ReleaseEvent,
                                                     &DecodeEvent, kCodecLayer3, 1152);
    return &sDesc;
}

int Layer3Dec::Open(const u8* data, u32 bytes) {
    if (mOpen != 0) {
        Close();
    }
    mOpen = 1;
    Seek(data, bytes);
    if (data == nullptr || GetHeader() < 0) {
        return -1;
    }
    ResetSynth();
    mFirstFrame = 1;
    mSamplesPerFrame = mLsf != 0 ? 576 : 1152;
    mGranules = mLsf != 0 ? 1 : 2;
    mReservoir.reset();
    Reset();
    return 0;
}

int Layer3Dec::Decode(float** out, int outChannels) {
    if (GetHeader() < 0) {
        return -1;
    }
    // Stored as soon as the header parses, so DecodeEvent can step past this frame and size its
    // silence even if a later check fails.
    mLastFrameBytes = mFrameBytes;
    mLastSamplesPerFrame = mSamplesPerFrame;
    mGranules = mLsf != 0 ? 1 : 2;
    const u32 frameStart = static_cast<u32>(GetBitPos()) / 8;
    SkipBits(32);
    if (mProtection != 0) {
        SkipBits(16);
    }
    const bool mpeg1 = mLsf == 0;
    const int channels = mChannels;
    Layer3GranuleInfo info[2][2];
    if (mpeg1) {
        mMainDataBegin = GetBits(9);
        SkipBits(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch) {
            for (int g = 0; g < 4; ++g) {
                mScfsi[ch][g] = static_cast<u8>(GetBits(1));
            }
        }
    } else {
        mMainDataBegin = GetBits(8);
        SkipBits(channels == 1 ? 1 : 2);
    }
    bool valid = true;
    for (int gr = 0; gr < mGranules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            valid = ReadGranuleInfo(info[gr][ch], mpeg1) && valid;
        }
    }
    // For MPEG-1 stereo, 9 + 3 + 8 bits and four granule records of 59 bits make 256 bits, or 32
    // bytes; mono has 18 + 2 * 59 = 136 bits, or 17 bytes.
    const int sideBytes = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    const int mainBytes = mFrameBytes - sideBytes - (mProtection != 0 ? 2 : 0);
    const u32 mainAt = frameStart + 4u + (mProtection != 0 ? 2u : 0u) + static_cast<u32>(sideBytes);
    // The order matters: a negative size is caught before its cast, and mainAt before the
    // subtraction, which would otherwise wrap round in unsigned arithmetic.
    if (mainBytes < 0 || mainAt > DataBytes() ||
        static_cast<u32>(mainBytes) > DataBytes() - mainAt) {
        return -1;  // a frame cut short by the end of the data
    }
    // mMainDataBegin counts back from the start of this frame's main data, so the fill is read
    // before Put adds to it. Put runs before the next checks so that a frame failing them still
    // supplies the frames after it.
    const u32 held = mReservoir.Held();
    mReservoir.Put(Data() + mainAt, static_cast<u32>(mainBytes));
    if (!valid || mMainDataBegin > held) {
        return -1;  // the reservoir lacks this frame's data
    }
    const u32 span = mMainDataBegin + static_cast<u32>(mainBytes);
    if (span > Bit_Reserve::kBytes) {
        return -1;
    }
    // From here the bit reader works in the reservoir, not in the request's data. With
    // mMainDataBegin 100 and mainBytes 381 it starts 481 bytes behind the write position.
    Seek(mReservoir.From(span), span);
    float* planes[2] = {out[0], channels > 1 ? (outChannels > 1 ? out[1] : mScratch[1]) : nullptr};
    bool ok = true;
    for (int gr = 0; gr < mGranules; ++gr) {
        float* granuleOut[2] = {planes[0] + 576 * gr,
                                planes[1] != nullptr ? planes[1] + 576 * gr : nullptr};
        ok = DecodeGranuleChannels(info[gr], channels, gr, granuleOut) && ok;
    }
    if (!ok) {
        return -1;
    }
    // A mono stream fills every channel the instance has; a stereo one its
    // first two.
    for (int c = channels; c < outChannels && c < 2; ++c) {
        std::copy(out[0], out[0] + 576 * mGranules, out[c]);
    }
    return 0;
}

}  // namespace qz::audio::core
