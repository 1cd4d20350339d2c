#include "gameflow/pad_cache_standin.h"

#include "dance/input/InputPad.h"
#include "rvl/os.h"

void cPadCacheStandIn::cacheSample() {
    const BOOL enabled = OSDisableInterrupts();
    if (m_count < kCapacity) {
        m_count += 1;
    }
    OSRestoreInterrupts(enabled);
}

bool cPadCacheStandIn::nextSample() {
    // The timer thread may preempt the main thread here: take the sample as
    // one atomic step.
    const BOOL enabled = OSDisableInterrupts();
    const bool taken = m_count > 0;
    if (taken) {
        m_count -= 1;
    }
    OSRestoreInterrupts(enabled);
    return taken;
}

void cPadCacheStandIn::updateInputPad(int32_t /*channel*/, cInputPad& pad) const {
    pad.update(0, nullptr);
}
