#pragma once

// Runs a test body on a fresh machine with the graphics manager started, as
// the application starts it, and the GX call log at hand.

#include <functional>
#include <vector>

#include "core/memory/MemorySystem.h"
#include "host/gx_call_log.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "support/machine.h"

namespace render_test {

inline void WithManager(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        body(*renderscene::StartGraphicsManager());
        host::gx::EnableCallLog(false);
        GrMan = nullptr;
    });
}

// The logged calls of one kind, in order.
inline std::vector<host::gx::LoggedCallEntry> Calls(host::gx::LoggedCall kind) {
    std::vector<host::gx::LoggedCallEntry> out;
    for (const auto& entry : host::gx::CallLog()) {
        if (entry.call == kind) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace render_test
