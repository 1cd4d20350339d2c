#include "audio/engine/JxLayer3Dec.h"

#include <algorithm>
#include <new>

#include "audio/engine/Layer3Dec.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr int kGranule = layer3::kGranuleSamples;

u32 Be32(const u8* p) {
    return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

constexpr u32 AlignUp16(u32 n) {
    return (n + 15u) & ~15u;
}

u32 GetSize(unsigned /*channels*/, unsigned* alignment) {
    *alignment = 16;
    return Decoder::kStateOffset + static_cast<u32>(sizeof(JxLayer3Dec));
}

void ReleaseEvent(Decoder* decoder) {
    JxLayer3Dec* self = decoder->State<JxLayer3Dec>();
    System* system = decoder->mpSystem;
    if (self->mpPairs != nullptr) {
        for (int k = 0; k < self->mPairCount; ++k) {
            JxLayer3Dec::Pair& pair = self->mpPairs[k];
            if (pair.mpRaw != nullptr) {
                system->Free(pair.mpRaw);
            }
            if (pair.mpCore != nullptr) {
                pair.mpCore->~JXLayer3Core();
            }
            pair.~Pair();
        }
    }
    if (self->mpArrays != nullptr) {
        system->Free(self->mpArrays);
    }
    self->~JxLayer3Dec();
}

// The work arrays, the decoded granule and the cores live in one block,
// sized from the host's structures.
int CreateInstanceEvent(Decoder* decoder) {
    auto* self = new (decoder->StateMemory()) JxLayer3Dec;
    self->mpDecoder = decoder;
    self->mChannels = decoder->mChannels;
    self->mPaddedChannels = static_cast<u8>(self->mChannels + (self->mChannels & 1));
    self->mPairCount = static_cast<u8>(self->mChannels <= 2 ? 1 : (self->mChannels + 1) / 2);
    const u32 workBytes = AlignUp16(self->mPaddedChannels * JxLayer3Dec::kWorkSamples * 4u);
    const u32 decodedBytes = AlignUp16(2u * kGranule * 4u);
    const u32 pairBytes = AlignUp16(self->mPairCount * static_cast<u32>(sizeof(JxLayer3Dec::Pair)));
    const u32 coreStride = AlignUp16(static_cast<u32>(sizeof(JXLayer3Core)));
    const u32 total = workBytes + decodedBytes + pairBytes + coreStride * self->mPairCount;
    self->mpArrays = decoder->mpSystem->Alloc(total, "CJXLayer3DecF-Arrays", 16);
    if (self->mpArrays == nullptr) {
        ReleaseEvent(decoder);
        return 0;
    }
    u8* base = static_cast<u8*>(self->mpArrays);
    self->mpWork = reinterpret_cast<float*>(base);
    self->mpDecoded = reinterpret_cast<float*>(base + workBytes);
    self->mpPairs = reinterpret_cast<JxLayer3Dec::Pair*>(base + workBytes + decodedBytes);
    bool ready = true;
    for (int k = 0; k < self->mPairCount; ++k) {
        JxLayer3Dec::Pair* pair = new (&self->mpPairs[k]) JxLayer3Dec::Pair;
        u8* at = base + workBytes + decodedBytes + pairBytes + coreStride * static_cast<u32>(k);
        // Every core decodes up to two channels: the last pair of an odd
        // count decodes into its channel and an extra array.
        pair->mpCore = new (at) JXLayer3Core(decoder->mpSystem, 2);
        pair->mpCore->UseVersion0Rules();
        ready = ready && pair->mpCore->Ready();
    }
    if (!ready) {
        ReleaseEvent(decoder);
        return 0;
    }
    self->ResetStream();
    return 1;
}

int DecodeEvent(Decoder* decoder, SampleBuffer* out, int /*count*/) {
    JxLayer3Dec* self = decoder->State<JxLayer3Dec>();
    if (self->mSamplesLeft < 1) {
        const RequestDesc* request = decoder->GetCurrentRequestDesc();
        if (request == nullptr) {
            return 0;
        }
        if (request->mFeedType == kFeedReset) {
            self->ResetStream();
        }
        self->mpRead = request->mpData;
        self->mpEnd = request->mpData == nullptr ? nullptr : request->mpData + request->mDataBytes;
        self->mSamplesLeft = request->mEndSample;
    }
    int produced = 0;
    do {
        produced = self->DecodeFrame(out);
        if (produced < 0) {
            // Out of memory for raw samples: nothing this call; the player
            // reports the voice unavailable rather than spin here.
            return 0;
        }
    } while (produced == 0 && self->mSamplesLeft > 0 && !self->mBroken &&
             self->mpRead < self->mpEnd);
    if (produced == 0) {
        // The data ended or was refused: silence for the rest.
        produced = std::min<s32>(self->mSamplesLeft, JxLayer3Dec::kMaxGranules * kGranule);
        for (u32 c = 0; c < self->mChannels; ++c) {
            std::fill(out->LockChannel(c), out->LockChannel(c) + produced, 0.0f);
        }
    }
    produced = std::min<s32>(produced, self->mSamplesLeft);
    constexpr float kScale = 1.0f / 32768.0f;
    for (u32 c = 0; c < self->mChannels; ++c) {
        float* p = out->LockChannel(c);
        for (int i = 0; i < produced; ++i) {
            p[i] *= kScale;
        }
    }
    self->mSamplesLeft -= produced;
    return produced;
}

}  // namespace

void JxLayer3Dec::ResetStream() {
    mSamplesLeft = 0;
    mpRead = nullptr;
    mBroken = false;
    for (int k = 0; k < mPairCount; ++k) {
        mpPairs[k].mDelay = MPEG_AUDIO_LAYER_LATENCY[3];
        mpPairs[k].mFirst = 1;
        if (mpPairs[k].mpRaw != nullptr) {
            mpDecoder->mpSystem->Free(mpPairs[k].mpRaw);
            mpPairs[k].mpRaw = nullptr;
        }
        mpPairs[k].mRawCount = 0;
    }
}

int JxLayer3Dec::DecodeGranules(Pair& pair, int granules, float* work0, float* work1,
                                bool* failed) {
    System* system = mpDecoder->mpSystem;
    float* decoded[2] = {mpDecoded, mpDecoded + kGranule};
    float* work[2] = {work0, work1};
    int produced = 0;
    u32 outputOffset = 0;
    for (int g = 0; g < granules; ++g) {
        if (mpRead >= mpEnd) {
            mBroken = true;
            return produced;
        }
        const u8 flag = *mpRead++;
        const u32 available = static_cast<u32>(mpEnd - mpRead);
        if (pair.mFirst != 0) {
            pair.mpCore->Open(mpRead, available);
            pair.mFirst = 0;
        } else {
            pair.mpCore->Seek(mpRead, available);
        }
        u32 bytes = 0;
        const bool ok = pair.mpCore->Decode(decoded, &bytes);
        if (bytes == 0) {
            mBroken = true;
            return produced;
        }
        const int granuleChannels = pair.mpCore->mChannels;
        if (!ok) {
            std::fill(decoded[0], decoded[0] + kGranule, 0.0f);
            std::fill(decoded[1], decoded[1] + kGranule, 0.0f);
        } else if (granuleChannels == 1) {
            std::fill(decoded[1], decoded[1] + kGranule, 0.0f);
        }
        mpRead += bytes;
        int usable = kGranule;
        int position = 0;
        if (flag != 0) {
            if (mpEnd - mpRead < 8) {
                mBroken = true;
                return produced;
            }
            const u32 count = Be32(mpRead);
            const u32 offset = Be32(mpRead + 4);
            const u64 rawBytes = 2u * u64{count} * static_cast<u32>(granuleChannels);
            if (rawBytes > static_cast<u64>(mpEnd - mpRead) - 8u) {
                mBroken = true;
                return produced;
            }
            if (pair.mpRaw != nullptr) {
                system->Free(pair.mpRaw);
                pair.mpRaw = nullptr;
            }
            if (count > 0) {
                pair.mpRaw = static_cast<float*>(system->Alloc(
                    count * static_cast<u32>(granuleChannels) * 4u, "CJXLayer3DecF-rawSamples", 4));
                if (pair.mpRaw == nullptr) {
                    *failed = true;
                    return produced;
                }
            }
            const u8* samples = mpRead + 8;
            for (u32 i = 0; i < count * static_cast<u32>(granuleChannels); ++i) {
                pair.mpRaw[i] = static_cast<float>(
                    static_cast<s16>((samples[2 * i] << 8) | samples[2 * i + 1]));
            }
            pair.mRawCount = count;
            pair.mRawChannels = static_cast<u32>(granuleChannels);
            pair.mRawOffset = offset;
            pair.mRawRead = 0;
            mpRead += 8 + rawBytes;
        }
        if (pair.mDelay > 0 && pair.mDelay < usable) {
            position += pair.mDelay;
            usable -= pair.mDelay;
            pair.mDelay = 0;
        } else if (pair.mDelay >= usable) {
            pair.mDelay -= usable;
            usable = 0;
        }
        produced += usable;
        if (usable > 0) {
            for (int c = 0; c < 2; ++c) {
                std::copy(decoded[c] + position, decoded[c] + position + usable,
                          work[c] + outputOffset);
            }
            if (pair.mpRaw != nullptr) {
                const u32 n =
                    std::min<u32>(static_cast<u32>(usable), pair.mRawCount - pair.mRawRead);
                for (u32 c = 0; c < 2; ++c) {
                    const u32 source = std::min(c, pair.mRawChannels - 1);
                    for (u32 i = 0; i < n; ++i) {
                        // Raw samples beyond the work arrays have no place
                        // in this frame's output and are dropped.
                        const u64 at = u64{outputOffset} + pair.mRawOffset + i;
                        if (at < kWorkSamples && (c < pair.mRawChannels)) {
                            work[c][at] = pair.mpRaw[source * pair.mRawCount + pair.mRawRead + i];
                        }
                    }
                }
                pair.mRawRead += n;
                if (pair.mRawRead >= pair.mRawCount) {
                    system->Free(pair.mpRaw);
                    pair.mpRaw = nullptr;
                }
            }
            outputOffset += static_cast<u32>(usable);
        }
    }
    return produced;
}

int JxLayer3Dec::DecodeFrame(SampleBuffer* out) {
    if (mBroken || mpRead == nullptr || mpRead >= mpEnd) {
        return 0;
    }
    const u8* start = mpRead;
    int granules = 0;
    int produced = 0;
    for (int k = 0; k < mPairCount; ++k) {
        if (mpRead >= mpEnd) {
            mBroken = true;
            return 0;
        }
        const int count = *mpRead++;
        if (k == 0) {
            granules = count;
        }
        if (granules < 1 || granules > kMaxGranules) {
            // More granules than the block storage holds: refused.
            mBroken = true;
            return 0;
        }
        float* work0 = mpWork + (2 * k) * kWorkSamples;
        float* work1 = mpWork + (2 * k + 1) * kWorkSamples;
        bool failed = false;
        const int pairProduced = DecodeGranules(mpPairs[k], granules, work0, work1, &failed);
        if (failed) {
            mpRead = start;
            return -1;
        }
        if (mBroken) {
            return 0;
        }
        produced = pairProduced;
        const int outputs = std::min(2, mChannels - 2 * k);
        for (int c = 0; c < outputs; ++c) {
            float* work = c == 0 ? work0 : work1;
            std::copy(work, work + pairProduced, out->LockChannel(static_cast<u32>(2 * k + c)));
        }
    }
    return produced;
}

DecoderDesc* JxLayer3Dec::GetDecoderDesc() {
    static DecoderDesc sDesc =
        MakeLayer3DecoderDesc(&GetSize, &CreateInstanceEvent, &ReleaseEvent, &DecodeEvent,
                              kCodecJxLayer30, kMaxGranules * kGranule);
    return &sDesc;
}

}  // namespace qz::audio::core
