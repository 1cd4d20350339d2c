#include "gameflow/fe_standin_module.h"

#include "core/system/load_stat.h"
#include "render/ngc_graphics_man.h"

void cFEStandInModule::load() {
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
