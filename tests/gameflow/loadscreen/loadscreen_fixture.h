#pragma once

// A machine for the load screens: the engine's memory and files over a disc
// folder, the graphics manager, the pad cache, and an application object
// with a fresh load indicator and transition manager and two input pads
// the test writes raw values into.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "dance/input/InputPad.h"
#include "gameflow/kvt_app.h"

namespace loadscreen_test {

struct tMachine {
    uint32_t resetCode = 0;
    bool wide = false;
};

struct tApp {
    cKVTApp& app;
    cInputPad pads[cKVTApp::kNumPads];
};

void RunLoadScreens(const std::filesystem::path& root, const tMachine& machine,
                    const std::function<void(tApp&)>& body);

// One drawn frame: the module's or manager's render has queued its
// elements; this draws them and waits for the retrace.
void DrawAndWait();

}  // namespace loadscreen_test
