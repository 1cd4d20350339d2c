#include "audio/engine/Decoder.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/System.h"

namespace qz::audio::core {

static_assert(sizeof(Decoder) <= Decoder::kStateOffset, "codec state follows the base");

namespace {

constexpr u32 kBlockStorageAlignment = 32;

// Copies n samples of every channel between two planar views.
void CopyChannels(const SampleBuffer* from, u32 fromIndex, SampleBuffer* to, u32 toIndex, u32 n,
                  u32 channels) {
    for (u32 c = 0; c < channels; ++c) {
        std::memcpy(to->LockChannel(c) + toIndex, from->LockChannel(c) + fromIndex,
                    n * sizeof(float));
    }
}

}  // namespace

DecoderRegistry* DecoderRegistry::CreateInstance(System* system) {
    void* memory = system->Alloc(sizeof(DecoderRegistry), "qz::audio::core::DecoderRegistry", 16);
    if (memory == nullptr) {
        return nullptr;
    }
    DecoderRegistry* registry = new (memory) DecoderRegistry;
    registry->mpSystem = system;
    return registry;
}

void DecoderRegistry::Release() {
    mpSystem->Delete(this);
}

DecoderDesc* DecoderRegistry::RegisterDecoder(DecoderDesc* desc) {
    if (desc == nullptr) {
        return nullptr;
    }
    if (DecoderDesc* listed = GetDecoderHandle(desc->mCodecId)) {
        return listed;
    }
    desc->mpNext = mpHead;
    mpHead = desc;
    return desc;
}

DecoderDesc* DecoderRegistry::GetDecoderHandle(u32 codecId) const {
    for (DecoderDesc* desc = mpHead; desc != nullptr; desc = desc->mpNext) {
        if (desc->mCodecId == codecId) {
            return desc;
        }
    }
    return nullptr;
}

Decoder* DecoderRegistry::DecoderFactory(DecoderDesc* handle, unsigned channels, unsigned slotCount,
                                         System* system) {
    // An unregistered codec gives a null handle: the player keeps its
    // request queued and silent.
    if (handle == nullptr || system == nullptr || channels == 0 || channels > 255 ||
        slotCount == 0 || slotCount > 255) {
        return nullptr;
    }
    unsigned alignment = 4;
    u32 size = handle->mGetSize(channels, &alignment);
    size = std::max(size, Decoder::kStateOffset);
    size = AlignUp(size, 8);
    const u32 slotsOffset = size;
    size += slotCount * static_cast<u32>(sizeof(RequestDesc));
    u32 blockBufferOffset = 0;
    if (handle->mBlockLength != 0) {
        size = AlignUp(size, 16);
        blockBufferOffset = size;
        size += static_cast<u32>(sizeof(SampleBuffer));
        alignment = std::max(alignment, 16u);
    }
    alignment = std::max(alignment, static_cast<unsigned>(alignof(Decoder)));
    void* memory = System::spInstance->Alloc(size, "qz::audio::core::Decoder", alignment);
    if (memory == nullptr) {
        return nullptr;
    }
    Decoder* decoder =
        new (memory) Decoder(system, handle->mReleaseEvent, static_cast<u8>(channels));
    decoder->mInstanceBytes = size;
    decoder->mSlotsOffset = slotsOffset;
    decoder->mSlotCount = static_cast<u8>(slotCount);
    u8* base = static_cast<u8*>(memory);
    for (unsigned i = 0; i < slotCount; ++i) {
        new (base + slotsOffset + i * sizeof(RequestDesc)) RequestDesc;
    }
    if (handle->mCreateInstanceEvent(decoder) == 0) {
        decoder->mReleaseHook = nullptr;
        decoder->Release();
        return nullptr;
    }
    decoder->mpSelf = decoder;
    decoder->mDecodeHook = handle->mDecodeEvent;
    decoder->mCodecId = handle->mCodecId;
    decoder->mHasBlockStorage = handle->mBlockLength != 0 ? 1 : 0;
    if (decoder->mHasBlockStorage != 0) {
        decoder->mBlockBufferOffset = blockBufferOffset;
        const u32 bytes = channels * handle->mBlockLength * static_cast<u32>(sizeof(float));
        decoder->mpBlockData = static_cast<float*>(
            system->Alloc(bytes, "Decoder block storage", kBlockStorageAlignment));
        if (decoder->mpBlockData == nullptr) {
            decoder->Release();
            return nullptr;
        }
        std::fill(decoder->mpBlockData, decoder->mpBlockData + channels * handle->mBlockLength,
                  0.0f);
        SampleBuffer::CreateInstance(static_cast<u8>(channels), static_cast<u8>(channels),
                                     handle->mBlockLength, base + blockBufferOffset,
                                     decoder->mpBlockData, system);
    }
    return decoder;
}

SampleBuffer* Decoder::BlockBuffer() const {
    return std::launder(reinterpret_cast<SampleBuffer*>(
        reinterpret_cast<u8*>(const_cast<Decoder*>(this)) + mBlockBufferOffset));
}

RequestDesc* Decoder::GetRequestDesc(unsigned slot) const {
    u8* base = reinterpret_cast<u8*>(const_cast<Decoder*>(this)) + mSlotsOffset;
    return std::launder(
        reinterpret_cast<RequestDesc*>(base + (slot % mSlotCount) * sizeof(RequestDesc)));
}

RequestDesc* Decoder::AdvanceSlot(unsigned char* index) const {
    *index = static_cast<unsigned char>((*index + 1u) % mSlotCount);
    return GetRequestDesc(*index);
}

int Decoder::Feed(const void* data, int endSample, FeedType type, int startSample,
                  const void* seekTable, int feederByte, int dataBytes) {
    RequestDesc* slot = GetRequestDesc(mFeedIndex);
    if (slot->mEndSample != 0 || endSample <= 0) {
        return 0;
    }
    slot->mpData = static_cast<const u8*>(data);
    slot->mpSeekTable = seekTable;
    slot->mStartSample = std::clamp(startSample, 0, endSample);
    slot->mEndSample = endSample;
    slot->mDataBytes = std::max(dataBytes, 0);
    slot->mFeedType = type;
    slot->mFeederByte = static_cast<u8>(feederByte);
    const unsigned char used = mFeedIndex;
    FeedEvent(used);
    if (mFeedIndex == mDecodeIndex) {
        mDecodePosition = slot->mStartSample;
    }
    AdvanceSlot(&mFeedIndex);
    return used;
}

int Decoder::GetSamplesRemaining(unsigned char slot) const {
    const RequestDesc* request = GetRequestDesc(slot);
    if (request->mEndSample == 0) {
        return 0;
    }
    if (slot == mDecodeIndex) {
        return request->mEndSample - mDecodePosition;
    }
    return request->mEndSample - request->mStartSample;
}

RequestDesc* Decoder::GetCurrentRequestDesc() {
    RequestDesc* request = GetRequestDesc(mParseIndex);
    if (request->mEndSample == 0) {
        return nullptr;
    }
    AdvanceSlot(&mParseIndex);
    return request;
}

void Decoder::AdvanceDecodeState(int n) {
    mDecodePosition += n;
    RequestDesc* request = GetRequestDesc(mDecodeIndex);
    if (request->mEndSample != 0 && mDecodePosition >= request->mEndSample) {
        request->mEndSample = 0;
        RequestDesc* next = AdvanceSlot(&mDecodeIndex);
        mDecodePosition = next->mStartSample;
    }
}

int Decoder::Decode(SampleBuffer* out, int count) {
    int done = 0;
    if (mHasBlockStorage == 0) {
        while (done < count) {
            const RequestDesc* request = GetRequestDesc(mDecodeIndex);
            if (request->mEndSample == 0) {
                break;
            }
            const int n = std::min(request->mEndSample - mDecodePosition, count - done);
            if (n <= 0) {
                AdvanceDecodeState(0);
                continue;
            }
            SampleBuffer view = *out;
            view.mpData = out->mpData + done;
            mDecodeHook(this, &view, n);
            done += n;
            AdvanceDecodeState(n);
        }
        return done;
    }

    SampleBuffer* block = BlockBuffer();
    if (mBlockSamplesLeft > 0 && count > 0) {
        const int n = std::min<int>(mBlockSamplesLeft, count);
        CopyChannels(block, mBlockValidCount - mBlockSamplesLeft, out, 0, static_cast<u32>(n),
                     mChannels);
        mBlockSamplesLeft = static_cast<u16>(mBlockSamplesLeft - n);
        AdvanceDecodeState(n);
        done = n;
    }
    while (done < count) {
        const RequestDesc* request = GetRequestDesc(mDecodeIndex);
        if (request->mEndSample == 0) {
            break;
        }
        const int got = mDecodeHook(this, block, count - done);
        const int capacity = static_cast<int>(block->mStride);
        const int left =
            std::clamp(std::min(got, request->mEndSample - mDecodePosition), 0, capacity);
        mBlockValidCount = static_cast<u16>(left);
        const int n = std::min(left, count - done);
        CopyChannels(block, 0, out, static_cast<u32>(done), static_cast<u32>(n), mChannels);
        mBlockSamplesLeft = static_cast<u16>(left - n);
        done += n;
        if (n == 0) {
            // A codec that gives nothing would hold this request for ever.
            AdvanceDecodeState(request->mEndSample - mDecodePosition);
            continue;
        }
        AdvanceDecodeState(n);
    }
    return done;
}

void Decoder::Release() {
    if (mReleaseHook != nullptr) {
        mReleaseHook(this);
    }
    System* system = mpSystem;
    if (mpBlockData != nullptr) {
        system->Free(mpBlockData);
        mpBlockData = nullptr;
    }
    this->~Decoder();
    System::spInstance->Free(this);
}

}  // namespace qz::audio::core
