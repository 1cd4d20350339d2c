#pragma once

// The streaming Zindle decoder: fed in pieces, it decodes straight into the
// caller's output and keeps the last window of output as the history that
// later copies reach back into.

#include <cstdint>

#include "core/files/zindle/ICodec.h"

namespace qz::core::codec {

class ZindleInflate final : public ICodec {
public:
    enum Result : uint32_t {
        kWorking = 0,
        kFinished = 1,
        kBadStream = 2,  // a bad header, or a malformed command stream
    };

    explicit ZindleInflate(JX::Allocator::ICoreAllocator* allocator);
    ~ZindleInflate() override;

    void Init(unsigned int parameter) override;
    void End() override;
    unsigned int Exec(unsigned int flags) override;

private:
    enum State : uint32_t {
        kHeader = 0,
        kSizeField = 1,
        kCommand = 2,
        kDispatch = 3,
        kShortCommand = 5,
        kMediumCommand = 6,
        kLongCommand = 7,
        kShortCopy = 8,
        kMediumCopy = 9,
        kLongCopy = 10,
        kLiterals = 11,
        kCopy = 12,
    };

    uint32_t Decompress();
    bool TryWholeStream();
    // Gathers the bytes still wanted into mBits; false when the input ran out.
    bool Gather();
    uint32_t StartCopy(uint32_t distance, uint32_t count);
    // Each true when the pending literals or copy are done; false when the
    // input or the output ran out first.
    bool RunLiterals();
    bool RunCopy();
    uint32_t RunWholeCommands();
    // Appends this call's output to the window.
    void KeepHistory();

    const uint8_t* mpInputCursor = nullptr;
    const uint8_t* mpInputEnd = nullptr;
    uint8_t* mpOutputCursor = nullptr;
    uint8_t* mpOutputStart = nullptr;  // the first byte output in this call
    uint8_t* mpOutputEnd = nullptr;
    uint32_t mState = kHeader;
    uint32_t mNextState = kHeader;
    uint32_t mGatherRemaining = 0;
    uint32_t mTotal = 0;
    uint32_t mStepCount = 0;
    uint32_t mBits = 0;
    uint32_t mSizeMask = 0;
    uint32_t mCopyDistance = 0;
    uint8_t* mpWindow = nullptr;
    uint32_t mWindowWrite = 0;  // window index of the next byte kept
    uint64_t mDecoded = 0;
    uint32_t mWindowSize = 0;
    uint32_t mResult = kWorking;
};

}  // namespace qz::core::codec
