// The disc event script parser on arbitrary bytes: it either takes the whole
// script or names a failing line, and every event it takes is in range.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dvd/disc_event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const host::disc::DiscEventScript script = host::disc::ParseDiscEventScript(text);
    if (!script.ok) {
        if (script.line < 1 || script.message.empty() || !script.events.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const host::disc::DiscEvent& event : script.events) {
        if (event.atMs < 0 || event.atMs > host::disc::kMaxScriptMilliseconds ||
            event.forMs < -1 || event.forMs > host::disc::kMaxScriptMilliseconds) {
            std::abort();
        }
    }
    return 0;
}
