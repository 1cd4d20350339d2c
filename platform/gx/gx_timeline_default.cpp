#include "gx/gx_context.h"

namespace gx {

// The timeline of the running machine. Until the machine's timeline is
// bound here, the graphics processor keeps its own time and delivers its
// interrupts at once.
Timeline* DefaultTimeline() {
    return nullptr;
}

}  // namespace gx
