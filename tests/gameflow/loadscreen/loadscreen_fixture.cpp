/*
 * Runs a test body inside a test machine with graphics, a pad cache and one application, and takes
 * them down again afterwards. The global pointers the body relies on are set before it runs and
 * nulled after it, so nothing reached through them may be kept past the body. DrawAndWait belongs
 * inside such a body, since it draws with the graphics manager set up there.
 */
#include "loadscreen_fixture.h"

#include <gtest/gtest.h>

#include "core/app/app_module.h"
#include "dance/pad/PadCache.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "host/settings.h"
#include "render/c2DRender.h"
#include "render/ngc_graphics_man.h"
#include "rvl/sc.h"
#include "rvl/vi.h"
#include "support/engine/engine_machine.h"
#include "support/machine.h"

namespace loadscreen_test {

void RunLoadScreens(const std::filesystem::path& root, const tMachine& machine,
                    const std::function<void(tApp&)>& body) {
    host::settings::SetAspectRatio(machine.wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
    host::MachineConfig config = support::TestMachineConfig();
    config.resetCode = machine.resetCode;
    cAppMan* const previousApp = cAppMan::TheAppMan;
    const int code = support::RunWithEngineFiles(
        root.string(),
        [&body] {
            VIInit();
            GrMan = cNGCGraphicsMan::construct();
            GrMan->Init();
            G2D = new c2DRender();
            auto* cache = new cPadCache();
            cache->init();
            PadCache = cache;
            {
                // This inner scope destroys the application while the pad cache and the 2D
                // renderer still exist.
                cKVTApp app;
                KVTApp = &app;
                tApp test{app, {}};
                for (int i = 0; i < cKVTApp::kNumPads; ++i) {
                    app.swapInputPad(i, &test.pads[i]);
                }
                app.adoptLoadServices(new cLoadIndicator(), new cLoadScreenTransMan());
                // A failed ASSERT in the body returns from the body alone, so the teardown below
                // still runs.
                body(test);
                // A module the body queued is the manager's, which a test
                // application never runs.
                delete app.getNextModule();
                app.adoptLoadServices(nullptr, nullptr);
                // The pads live in `test`, which is destroyed before `app`, so they are detached
                // first.
                for (int i = 0; i < cKVTApp::kNumPads; ++i) {
                    app.swapInputPad(i, nullptr);
                }
                KVTApp = nullptr;
            }
            PadCache = nullptr;
            delete cache;
            delete G2D;
            G2D = nullptr;
            GrMan = nullptr;
        },
        config);
    cAppMan::TheAppMan = previousApp;
    EXPECT_EQ(code, 0);
    host::settings::ResetHostSettings();
}

void DrawAndWait() {
    if (TheGraphicsMan->IsRenderReady()) {
        TheGraphicsMan->DrawFrame();
    }
    // Waits even when no frame was drawn, so each call lets a retrace pass.
    VIWaitForRetrace();
}

}  // namespace loadscreen_test
