/*
 * Reads and writes single shared words with interrupts off, and decides by two watermarks when a
 * stream has to hold back.
 */
#include "movie/IContainerParser.h"
#include "movie/StreamerContext.h"
#include "rvl/os.h"

namespace qz::movie {

// The earlier interrupt state is put back, so a caller that already runs with interrupts off keeps
// them off.
void SetPolledWord(volatile uint32_t* word, uint32_t value) {
    const BOOL enabled = OSDisableInterrupts();
    *word = value;
    OSRestoreInterrupts(enabled);
}

uint32_t GetPolledWord(const volatile uint32_t* word) {
    const BOOL enabled = OSDisableInterrupts();
    const uint32_t value = *word;
    OSRestoreInterrupts(enabled);
    return value;
}

// With marks of 100 and 400, holding back starts below 100 available bytes and then lasts until
// 400 are there. What the request has left caps both marks, so a short tail is not held for a full
// one.
bool StreamThrottled(StreamerContext* context, unsigned int available) {
    if (context->mThrottleEnabled == 0 || context->mpThrottleState == nullptr) {
        return false;
    }
    // The low 32 bits of what the request has left.
    const auto remaining = static_cast<uint32_t>(context->mTotalBytes - context->mPosition);
    if (*context->mpThrottleState == 1) {
        const uint32_t limit =
            remaining < context->mHighWatermark ? remaining : context->mHighWatermark;
        if (available < limit) {
            return true;
        }
        *context->mpThrottleState = 0;
        return false;
    }
    const uint32_t limit = remaining < context->mLowWatermark ? remaining : context->mLowWatermark;
    if (available < limit) {
        *context->mpThrottleState = 1;
        return true;
    }
    return false;
}

}  // namespace qz::movie
