#include "gameflow/fe_standin_module.h"

#include "core/system/load_stat.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"

void cFEStandInModule::load() {
    // The front end's preload.
    if (KVTApp != nullptr) {
        KVTApp->LoadAtFE();
    }
    tLoadStat::printLoadStat("FrontEnd");
    mLoaded = true;
}

bool cFEStandInModule::render() {
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->IsRenderReady()) {
        return false;
    }
    TheGraphicsMan->SetClearColour(GXColor{200, 120, 24, 255});
    TheGraphicsMan->DrawFrame();
    return true;
}
