#include "movie/IContainerParser.h"
#include "rvl/os.h"

namespace qz::movie {

void SetPolledWord(volatile uint32_t* word, uint32_t value) {
    const BOOL enabled = OSDisableInterrupts();
    *word = value;
    OSRestoreInterrupts(enabled);
}

}  // namespace qz::movie
