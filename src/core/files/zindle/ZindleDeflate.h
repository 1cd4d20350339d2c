#pragma once

// The level-table Zindle encoder on the streaming codec interface: one Exec
// encodes the whole input into the output window.

#include <cstdint>

#include "core/files/zindle/ICodec.h"

namespace qz::core::codec {

struct ZindleLevel {
    int32_t mode;         // 0 every match position enters the chains, 1 only the
                          // first, 3 only the first with its link cleared (and
                          // matches of at most 67 bytes)
    uint32_t windowMask;  // candidates lie at most this far back
};

constexpr int kZindleLevelCount = 10;
extern const ZindleLevel gQMapTable[kZindleLevelCount];

class ZindleDeflate final : public ICodec {
public:
    enum Result : uint32_t {
        kWorking = 0,
        kFinished = 1,
        kFailed = 2,  // no work area, or the output window is too small
    };

    // The level is the codec parameter (0-9; larger values use level 9).
    ZindleDeflate(JX::Allocator::ICoreAllocator* allocator, unsigned int level);
    ~ZindleDeflate() override;

    void Init(unsigned int level) override;
    void End() override;
    unsigned int Exec(unsigned int flags) override;

    // Bytes of the work area a level needs: 16,384 chain heads and one link
    // per window position.
    static uint32_t WorkAreaSize(unsigned int level);
    // The job entry point: encodes the codec's (first argument) whole input
    // into its output with the given work area (second argument).
    static void Compress(unsigned long codec, unsigned long workArea, unsigned long, unsigned long);

private:
    uint32_t Encode(void* workArea);
    uint32_t mResult = kWorking;
};

}  // namespace qz::core::codec
