#include "audio/engine/WiiFxBuffer.h"

#include <algorithm>
#include <new>

#include "audio/engine/LinearAlloc.h"
#include "audio/engine/System.h"
#include "rvl/os.h"

namespace qz::audio::core {

namespace {

constexpr u32 kPieceAlignment = 8;
constexpr float kSampleScale = 3.0518509e-5f;  // 1 / 32767

}  // namespace

WiiFxBuffer* WiiFxBuffer::CreateInstance() {
    System* system = System::spInstance;
    if (system == nullptr) {
        return nullptr;
    }
    const u32 channelBytes = kCapacity * static_cast<u32>(sizeof(s32));
    u32 size = 0;
    LinearAllocAddSize(size, sizeof(WiiFxBuffer), kPieceAlignment);
    for (u32 c = 0; c < kChannels; ++c) {
        LinearAllocAddSize(size, channelBytes, kPieceAlignment);
    }
    u8* block =
        static_cast<u8*>(system->Alloc(size, "qz::audio::core::WiiFxBuffer::mpBuffers", 32));
    if (block == nullptr) {
        return nullptr;
    }
    u8* cursor = block;
    auto* buffer = new (LinearAlloc(cursor, sizeof(WiiFxBuffer), kPieceAlignment)) WiiFxBuffer;
    for (u32 c = 0; c < kChannels; ++c) {
        auto* samples = reinterpret_cast<s32*>(LinearAlloc(cursor, channelBytes, kPieceAlignment));
        std::fill(samples, samples + kCapacity, 0);
        buffer->mpChannels[c] = samples;
    }
    return buffer;
}

void WiiFxBuffer::Release() {
    this->~WiiFxBuffer();
    System::spInstance->Free(this);
}

void WiiFxBuffer::Write(const s32* samples, unsigned channel) {
    if (channel >= kChannels) {
        return;
    }
    s32* ring = mpChannels[channel];
    u32 index = mWriteIndex;
    for (u32 i = 0; i < kFrameSamples; ++i) {
        ring[index] = samples[i];
        index = index + 1 == kCapacity ? 0 : index + 1;
    }
}

void WiiFxBuffer::UpdateWrite() {
    const BOOL enabled = OSDisableInterrupts();
    mWriteIndex = (mWriteIndex + kFrameSamples) % kCapacity;
    if (mFill >= mCapacity) {
        UpdateRead();
    }
    mFill += kFrameSamples;
    OSRestoreInterrupts(enabled);
}

void WiiFxBuffer::UpdateRead() {
    const BOOL enabled = OSDisableInterrupts();
    if (mFill >= kBlockSamples) {
        mReadIndex = (mReadIndex + kBlockSamples) % kCapacity;
        mFill -= kBlockSamples;
    }
    OSRestoreInterrupts(enabled);
}

u32 WiiFxBuffer::Read(float* out, unsigned channel, unsigned count) {
    const BOOL enabled = OSDisableInterrupts();
    const u32 fill = mFill;
    OSRestoreInterrupts(enabled);
    if (channel >= kChannels || fill < count) {
        return 0;
    }
    const s32* ring = mpChannels[channel];
    u32 index = mReadIndex;
    for (u32 i = 0; i < count; ++i) {
        out[i] = static_cast<float>(ring[index]) * kSampleScale;
        index = index + 1 == kCapacity ? 0 : index + 1;
    }
    return count;
}

}  // namespace qz::audio::core
