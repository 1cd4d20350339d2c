#include "audio/engine/SampleBuffer.h"

#include <new>

namespace qz::audio::core {

SampleBuffer* SampleBuffer::CreateInstance(u8 capacity, u8 /*channelHint*/, u16 stride,
                                           void* memory, float* data, System* system) {
    SampleBuffer* buffer = new (memory) SampleBuffer;
    buffer->mpSystem = system;
    buffer->mpData = data;
    buffer->mStride = stride;
    buffer->mCapacity = capacity;
    return buffer;
}

}  // namespace qz::audio::core
