/*
 * Lets movies read and change the current screen and the front end's flow records. The natives are
 * static and keep no state of their own: screen data lives in cScreensBE and flow data in
 * cFeBE::Data. A Get converts a stored record into a movie value, a Set goes through SetFlow, and
 * ClearFlow puts one record back to its initial state. The remaining natives read an argument at
 * most and answer undefined.
 */
#include "ui/natives/cFlowCmdTranslator.h"

#include <cstring>

#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/ui_host_links.h"
#include "ui/vex/VexValueFactory.h"

namespace {

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

// Reads argument 0 into a copy of the stored record and stores it whole,
// so members the movie leaves out keep their stored values.
template <class Record, class To>
VexValue* SetFlow(Record& stored, To to) {
    Record record = stored;
    // The converter writes only into the copy, so the stored record is replaced in one assignment
    // after the conversion has returned.
    to(cVexBaseCmdTranslator::GetVexValue(0), record);
    stored = record;
    return Undefined();
}

}  // namespace

cFlowCmdTranslator::cFlowCmdTranslator() : cVexBaseCmdTranslator("Flow") {
    Zetl::Singleton<cFlowCmdTranslator>::mSingleton = this;
}

// The strings are the names movies call by, so changing one breaks the movies that use it, while
// the handler's own name is free to change. Natives that do nothing are registered as well, so
// that a call to them still reaches a handler.
void cFlowCmdTranslator::Initialize() {
    RegisterNative("InitialScreen", &sMethod_InitialScreen);
    RegisterNative("RequiresBackground", &sMethod_RequiresBackground);
    RegisterNative("ScreenChange", &sMethod_ScreenChange);
    RegisterNative("GetScreenBuffer", &sMethod_GetScreenBuffer);
    RegisterNative("LogCurrentScreen", &sMethod_LogCurrentScreen);
    RegisterNative("LogCurrentTransition", &sMethod_LogCurrentTransition);
    RegisterNative("LogLoadStart", &sMethod_LogLoadStart);
    RegisterNative("LogLoadFinished", &sMethod_LogLoadFinished);
    RegisterNative("LogScreenStateChanged", &sMethod_LogScreenStateChanged);
    RegisterNative("HudOutroFinished", &sMethod_HudOutroFinished);
    RegisterNative("GetCurrentFlow", &sMethod_GetCurrentFlow);
    RegisterNative("SetCurrentFlow", &sMethod_SetCurrentFlow);
    RegisterNative("ClearFlow", &sMethod_ClearFlow);
    RegisterNative("GetMainFlow", &sMethod_GetMainFlow);
    RegisterNative("SetMainFlow", &sMethod_SetMainFlow);
    RegisterNative("GetAcademyFlow", &sMethod_GetAcademyFlow);
    RegisterNative("SetAcademyFlow", &sMethod_SetAcademyFlow);
    RegisterNative("GetPrepareFlow", &sMethod_GetPrepareFlow);
    RegisterNative("SetPrepareFlow", &sMethod_SetPrepareFlow);
    RegisterNative("GetChoreographyFlow", &sMethod_GetChoreographyFlow);
    RegisterNative("SetChoreographyFlow", &sMethod_SetChoreographyFlow);
    RegisterNative("GetTrialFlow", &sMethod_GetTrialFlow);
    RegisterNative("SetTrialFlow", &sMethod_SetTrialFlow);
    RegisterNative("GetAuditionFlow", &sMethod_GetAuditionFlow);
    RegisterNative("SetAuditionFlow", &sMethod_SetAuditionFlow);
}

VexValue* cFlowCmdTranslator::sMethod_InitialScreen(VexValue*, int) {
    const char* name = cScreensBE::getInitialScreenName();
    // A missing name is sent as an empty string, so the movie gets a string either way.
    return VexValueFactory::CreateString(name != nullptr ? name : "");
}

VexValue* cFlowCmdTranslator::sMethod_RequiresBackground(VexValue*, int) {
    return VexValueFactory::CreateBoolean(cScreensBE::Data.requiresBackground);
}

VexValue* cFlowCmdTranslator::sMethod_ScreenChange(VexValue*, int) {
    const cVKString name = GetVexString(0);
    const char* current = cScreensBE::getCurrentScreenName();
    // Compares the text, not the pointer. Announcing the current screen again changes nothing and
    // does not reach the font and camera links; a null current name counts as a change.
    if (current == nullptr || std::strcmp(current, name.c_str()) != 0) {
        // The new name is stored before the links are told, so code they run that asks for the
        // current screen finds the new one.
        cScreensBE::setCurrentScreenName(name.c_str());
        UiHostLinks().FontChangeScreen(name.c_str());
        UiHostLinks().CameraChangeScreen(name.c_str());
    }
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_GetScreenBuffer(VexValue*, int) {
    return Undefined();
}

// The log natives read their argument and keep nothing.
VexValue* cFlowCmdTranslator::sMethod_LogCurrentScreen(VexValue*, int) {
    static_cast<void>(GetVexString(0));
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_LogCurrentTransition(VexValue*, int) {
    static_cast<void>(GetVexString(0));
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_LogLoadStart(VexValue*, int) {
    static_cast<void>(GetVexString(0));
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_LogLoadFinished(VexValue*, int) {
    static_cast<void>(GetVexString(0));
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_LogScreenStateChanged(VexValue*, int) {
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_HudOutroFinished(VexValue*, int) {
    return Undefined();
}

VexValue* cFlowCmdTranslator::sMethod_GetCurrentFlow(VexValue*, int) {
    return VexValueFactory::CreateInteger(static_cast<int32_t>(cFeBE::Data.currentFlow));
}

// The flow travels as a plain integer in both directions, so the values of eFEFlow are part of
// what movies rely on and cannot be renumbered alone.
VexValue* cFlowCmdTranslator::sMethod_SetCurrentFlow(VexValue*, int) {
    cFeBE::Data.currentFlow = static_cast<eFEFlow>(GetVexInt(GetVexValue(0), nullptr));
    return Undefined();
}

// Resets only the record the argument names; currentFlow and the other records stay as they are,
// and a number without a case changes nothing.
VexValue* cFlowCmdTranslator::sMethod_ClearFlow(VexValue*, int) {
    cFeBE::tFeData& data = cFeBE::Data;
    switch (GetVexInt(GetVexValue(0), nullptr)) {
        case kFEFlowAcademy:
            VexConvert::Init_tAcademyFlow(data.academyFlow);
            // Written after the Init call, so that slotId ends as -1 whatever Init puts there. The
            // other cases keep the same order.
            data.academyFlow.slotId = -1;
            break;
        case kFEFlowPrepare:
            VexConvert::Init_tPrepareFlow(data.prepareFlow);
            data.prepareFlow.slotId = -1;
            break;
        case kFEFlowChoreography:
            VexConvert::Init_tChoreographyFlow(data.choreographyFlow);
            // This record holds two slots, and both have to be reset.
            data.choreographyFlow.slotId[0] = -1;
            data.choreographyFlow.slotId[1] = -1;
            break;
        case kFEFlowMain:
            VexConvert::Init_tMainFlow(data.mainFlow);
            data.mainFlow.slotId = -1;
            break;
        case kFEFlowTrial:
            VexConvert::Init_tTrialFlow(data.trialFlow);
            data.trialFlow.slotId = -1;
            break;
        case kFEFlowAudition:
            VexConvert::Init_tAuditionFlow(data.auditionFlow);
            data.auditionFlow.slotId = -1;
            break;
        default:
            break;
    }
    return Undefined();
}

// The Get natives read the stored record directly, so they show what the last Set or ClearFlow
// left there.
VexValue* cFlowCmdTranslator::sMethod_GetMainFlow(VexValue*, int) {
    return VexConvert::From_tMainFlow(cFeBE::Data.mainFlow);
}

// The movie may send only the members it wants changed. To drop old values it has to call
// ClearFlow first, because a member left out survives a Set.
VexValue* cFlowCmdTranslator::sMethod_SetMainFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.mainFlow, &VexConvert::To_tMainFlow);
}

VexValue* cFlowCmdTranslator::sMethod_GetAcademyFlow(VexValue*, int) {
    return VexConvert::From_tAcademyFlow(cFeBE::Data.academyFlow);
}

VexValue* cFlowCmdTranslator::sMethod_SetAcademyFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.academyFlow, &VexConvert::To_tAcademyFlow);
}

VexValue* cFlowCmdTranslator::sMethod_GetPrepareFlow(VexValue*, int) {
    return VexConvert::From_tPrepareFlow(cFeBE::Data.prepareFlow);
}

// The "Game" natives LaunchPractice and SetPracticeData read slotId and danceStyle from this
// record, so a movie stores them here before it calls either.
VexValue* cFlowCmdTranslator::sMethod_SetPrepareFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.prepareFlow, &VexConvert::To_tPrepareFlow);
}

VexValue* cFlowCmdTranslator::sMethod_GetChoreographyFlow(VexValue*, int) {
    return VexConvert::From_tChoreographyFlow(cFeBE::Data.choreographyFlow);
}

VexValue* cFlowCmdTranslator::sMethod_SetChoreographyFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.choreographyFlow, &VexConvert::To_tChoreographyFlow);
}

VexValue* cFlowCmdTranslator::sMethod_GetTrialFlow(VexValue*, int) {
    return VexConvert::From_tTrialFlow(cFeBE::Data.trialFlow);
}

// The "Game" native PrepareTrial also writes this record, so a value set here can be changed by it
// before the trial's events are set up.
VexValue* cFlowCmdTranslator::sMethod_SetTrialFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.trialFlow, &VexConvert::To_tTrialFlow);
}

VexValue* cFlowCmdTranslator::sMethod_GetAuditionFlow(VexValue*, int) {
    return VexConvert::From_tAuditionFlow(cFeBE::Data.auditionFlow);
}

// The "Game" native LaunchTutorial reads slotId and fromMain from this record, so they have to be
// set before it is called.
VexValue* cFlowCmdTranslator::sMethod_SetAuditionFlow(VexValue*, int) {
    return SetFlow(cFeBE::Data.auditionFlow, &VexConvert::To_tAuditionFlow);
}
