#pragma once

// The streaming codec interface: a codec is given input and output windows
// and run step by step until it reports that it has finished.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"

namespace qz::core::codec {

class ICodec {
public:
    explicit ICodec(JX::Allocator::ICoreAllocator* allocator) : mpAllocator(allocator) {}
    virtual ~ICodec() = default;
    ICodec(const ICodec&) = delete;
    ICodec& operator=(const ICodec&) = delete;

    virtual void Init(unsigned int parameter) = 0;
    virtual void End() = 0;
    // 0 while working (more input or output space wanted), otherwise the
    // codec's final result.
    virtual unsigned int Exec(unsigned int flags) = 0;
    // Codecs run on the calling thread on this platform: a job given here
    // (job, flags, environment) is not used.
    virtual void SetJob(void*, unsigned int, int) {}

    void SetInputBuffer(const void* input, unsigned int available) {
        mpInput = static_cast<const uint8_t*>(input);
        mInputAvailable = available;
    }
    void SetOutputBuffer(void* output, unsigned int available) {
        mpOutput = static_cast<uint8_t*>(output);
        mOutputAvailable = available;
    }
    void ClearValues() {
        mInputAvailable = 0;
        mOutputAvailable = 0;
        mOutputTotal = 0;
        mpInput = nullptr;
        mpOutput = nullptr;
    }

    unsigned int GetInputAvailable() const { return mInputAvailable; }
    unsigned int GetOutputAvailable() const { return mOutputAvailable; }
    uint64_t GetOutputTotal() const { return mOutputTotal; }

    JX::Allocator::ICoreAllocator* mpAllocator;
    uint32_t mInitialised = 0;
    uint32_t mParameter = 0;
    uint32_t mInputAvailable = 0;
    uint32_t mOutputAvailable = 0;
    uint64_t mOutputTotal = 0;
    const uint8_t* mpInput = nullptr;
    uint8_t* mpOutput = nullptr;
};

}  // namespace qz::core::codec
