#include "ui/natives/cKVTVexVariableIntegration.h"

#include "gamedata/backend/FeBE.h"

cKVTVexVariableIntegration::cKVTVexVariableIntegration() = default;

void cKVTVexVariableIntegration::Initialize(bool overlay) {
    cVexVariableIntegration::Initialize(overlay);
    const char* demo = cFeBE::Data.demo ? "1" : "0";
    RegisterExternVariable("draggingControllerId", "0");
    RegisterExternVariable("stopDraggingControllerId", "0");
    RegisterExternVariable("RootDebug", "0");
    RegisterExternVariable("CafeTrace", "0");
    RegisterExternVariable("Platform", "NGC");
    RegisterExternVariable("PAL", "0");
    RegisterExternVariable("PAL_ENG", "0");
    RegisterExternVariable("Overlay", overlay ? "1" : "0");
    RegisterExternVariable("PressStartHold", "1");
    RegisterExternVariable("NumController", "2");
    RegisterExternVariable("Demo", demo);
    RegisterExternVariable("CampJX", demo);
    RegisterExternVariable("Debug", "0");
    RegisterExternVariable("LocalizationTesting", "0");
    RegisterExternVariable("Final", "0");
}
