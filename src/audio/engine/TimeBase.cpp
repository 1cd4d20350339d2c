#include "audio/engine/TimeBase.h"

#include "rvl/os.h"

namespace qz::audio::core {

u32 ReadTimeBase() {
    return static_cast<u32>(OSGetTick());
}

}  // namespace qz::audio::core
