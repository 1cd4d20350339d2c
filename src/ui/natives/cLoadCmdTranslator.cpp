#include "ui/natives/cLoadCmdTranslator.h"

#include "ui/frontend/Singleton.h"
#include "ui/natives/ui_host_links.h"
#include "ui/vex/VexValueFactory.h"

namespace {

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

int64_t MillisecondsSinceStart() {
    return (OSGetTime() - cLoadCmdTranslator::sCPUCycleStart) / (OS_TIMER_CLOCK / 1000);
}

cLoadCmdTranslator* Load() {
    return Zetl::Singleton<cLoadCmdTranslator>::mSingleton;
}

}  // namespace

OSTime cLoadCmdTranslator::sCPUCycleStart = 0;
bool cLoadCmdTranslator::isTransitionInterrupt = false;

cLoadCmdTranslator::cLoadCmdTranslator() : cVexBaseCmdTranslator("Load") {
    Zetl::Singleton<cLoadCmdTranslator>::mSingleton = this;
}

void cLoadCmdTranslator::Initialize() {
    RegisterNative("LoadScreen", &sMethod_LoadScreen);
    RegisterNative("LegalScreenLoadComplete", &sMethod_LegalScreenLoadComplete);
    RegisterNative("QueryLegalTimeout", &sMethod_QueryLegalTimeout);
    RegisterNative("PressStartLoadComplete", &sMethod_PressStartLoadComplete);
    RegisterNative("QueryPressStartTimeout", &sMethod_QueryPressStartTimeout);
    RegisterNative("QueryException", &sMethod_QueryException);
    RegisterNative("SetTransitionInterrupt", &sMethod_SetTransitionInterrupt);
    RegisterNative("PreloadVexScreen", &sMethod_PreloadVexScreen);
    RegisterNative("DisableTrackAllocate", &sMethod_DisableTrackAllocate);
    RegisterNative("MarkGarbageCollector", &sMethod_MarkGarbageCollector);
}

VexValue* cLoadCmdTranslator::sMethod_LoadScreen(VexValue*, int) {
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_LegalScreenLoadComplete(VexValue*, int) {
    sCPUCycleStart = OSGetTime();
    UiHostLinks().FEPreloadAtLegal();
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_QueryLegalTimeout(VexValue*, int) {
    return VexValueFactory::CreateBoolean(MillisecondsSinceStart() > kLegalWaitMilliseconds);
}

VexValue* cLoadCmdTranslator::sMethod_PressStartLoadComplete(VexValue*, int) {
    cLoadCmdTranslator* load = Load();
    // The press-start preload runs once: a second report of the screen's
    // load neither restarts the wait nor preloads again.
    if (load != nullptr && load->mPressStartState == kPressStartNotLoaded) {
        load->mPressStartState = kPressStartWaiting;
        sCPUCycleStart = OSGetTime();
        UiHostLinks().FEPreloadAtStart();
    }
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_QueryPressStartTimeout(VexValue*, int) {
    cLoadCmdTranslator* load = Load();
    bool over = false;
    if (load != nullptr) {
        switch (load->mPressStartState) {
            case kPressStartNotLoaded:
                break;
            case kPressStartWaiting:
                over = MillisecondsSinceStart() > kPressStartWaitMilliseconds;
                break;
            case kPressStartDone:
                over = true;
                break;
        }
        if (over) {
            load->mPressStartState = kPressStartDone;
        }
    }
    return VexValueFactory::CreateBoolean(over);
}

VexValue* cLoadCmdTranslator::sMethod_QueryException(VexValue*, int) {
    return VexValueFactory::CreateBoolean(false);
}

VexValue* cLoadCmdTranslator::sMethod_SetTransitionInterrupt(VexValue*, int) {
    isTransitionInterrupt = GetVexBool(GetVexValue(0), nullptr);
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_PreloadVexScreen(VexValue*, int) {
    const cVKString name = GetVexString(0);
    UiHostLinks().PreloadVexScreen(name.c_str(), 1, true);
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_DisableTrackAllocate(VexValue*, int) {
    UiHostLinks().FontDisableTrackAllocate();
    return Undefined();
}

VexValue* cLoadCmdTranslator::sMethod_MarkGarbageCollector(VexValue*, int) {
    UiHostLinks().MarkGCOnNextLoadComplete();
    return Undefined();
}
