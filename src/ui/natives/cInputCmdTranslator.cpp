/*
 * Lets front-end movies read and control the Wii remotes, the unplugged-controller monitor and the
 * microphone check. Initialize binds each native to the name a movie calls; the natives take their
 * arguments by position and answer with a Vex value, often undefined when there is nothing to
 * report. The work is done by objects looked up on each call: the input integration and inputs of
 * the UI host, the cUnplug monitor and the pad cache. These may be absent, so the pointers are
 * tested before use. Pushes and pops of the input state have to be paired.
 */
#include "ui/natives/cInputCmdTranslator.h"

#include "audio/game/cWiiUsbMicrophone.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/CommonBE.h"
#include "rvl/wpad.h"
#include "shell/cUnplug.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/natives/ui_host_links.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

int32_t IntArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

bool BoolArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexBool(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

// Natives that reach a cInput are limited to remotes 0 and 1 by this test. IsChannel is wider and
// admits every pad channel below kMaxDevices, for natives that go straight to the pad cache.
bool IsRemote(int32_t controller) {
    return controller == 0 || controller == 1;
}

bool IsChannel(int32_t controller) {
    return controller >= 0 && controller < cPadDevice::kMaxDevices;
}

cVexInputIntegration* Integration() {
    return UiHostLinks().GetInputIntegration();
}

// Null covers two cases, a number other than 0 or 1 and a remote the host has no input for, so
// callers need one test. IsPressedAB tells the two apart afterwards with IsRemote.
cInput* InputOf(int32_t controller) {
    return IsRemote(controller) ? UiHostLinks().GetInput(controller) : nullptr;
}

// The remote reports values and its pointer sees the sensor bar.
bool PointerSeen(int32_t controller) {
    const cInput* input = InputOf(controller);
    // Each test guards the next: the pad must exist before its count is read, and it must report
    // at least one value before the input is asked for VexRemoteValid.
    return input != nullptr && input->mPad != nullptr && input->mPad->mCount > 0 &&
           input->getValue(eInputStates::VexRemoteValid) > 0.0f;
}

VexValue* NotValid() {
    // The object holds isValid alone, so a movie has to look at that field before it reads x,
    // value or tVDistance. It is the integer 0, matching the integer 1 of the successful answers.
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    cVexBaseCmdTranslator::AddReturnParam(result, "isValid", int32_t{0});
    return result;
}

VexValue* ControllerIdResult(int32_t id) {
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    cVexBaseCmdTranslator::AddReturnParam(result, "controllerid", id);
    return result;
}

}  // namespace

cInputCmdTranslator::cInputCmdTranslator() : cVexBaseCmdTranslator("Input") {
    Zetl::Singleton<cInputCmdTranslator>::mSingleton = this;
}

void cInputCmdTranslator::Initialize() {
    // The strings are what movies call, so they are part of the interface; the lower-case start of
    // "enableUnplugged" has to stay.
    RegisterNative("SetControllerEnable", &sMethod_SetControllerEnable);
    RegisterNative("SetLockedController", &sMethod_SetLockedController);
    RegisterNative("GetLockedController", &sMethod_GetLockedController);
    RegisterNative("GetUnPluggedControllerID", &sMethod_GetUnPluggedControllerID);
    RegisterNative("PushInputState", &sMethod_PushInputState);
    RegisterNative("PopInputState", &sMethod_PopInputState);
    RegisterNative("enableUnplugged", &sMethod_enableUnplugged);
    RegisterNative("GetWiiDPDPosition", &sMethod_GetWiiDPDPosition);
    RegisterNative("GetScreenSize", &sMethod_GetScreenSize);
    RegisterNative("GetWiiRoll", &sMethod_GetWiiRoll);
    RegisterNative("GetWiiDistance", &sMethod_GetWiiDistance);
    RegisterNative("SetControllerActiveCallback", &sMethod_SetControllerActiveCallback);
    RegisterNative("GetControllerActiveState", &sMethod_GetControllerActiveState);
    RegisterNative("IsMicrophonePlugged", &sMethod_IsMicrophonePlugged);
    RegisterNative("SetEnableWiiCursor", &sMethod_SetEnableWiiCursor);
    RegisterNative("GetCurrentDPDId", &sMethod_GetCurrentDPDId);
    RegisterNative("VibrationStart", &sMethod_VibrationStart);
    RegisterNative("VibrationStop", &sMethod_VibrationStop);
    RegisterNative("EnableDPD", &sMethod_EnableDPD);
    RegisterNative("IsSecondRemoteUnplugged", &sMethod_IsSecondRemoteUnplugged);
    RegisterNative("IsPressedAB", &sMethod_IsPressedAB);
}

VexValue* cInputCmdTranslator::sMethod_SetControllerEnable(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const bool on = BoolArgument(1);
    cVexInputIntegration* integration = Integration();
    // -1 is let through beside 0 and 1 and handed on unchanged; other numbers are ignored.
    if (integration != nullptr && (controller == -1 || IsRemote(controller))) {
        integration->SetActiveStatus(controller, on);
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_SetLockedController(VexValue*, int) {
    const int32_t slot = IntArgument(0);
    const int32_t channel = IntArgument(1);
    const bool lock = BoolArgument(2);
    cUnplug* monitor = cUnplug::Monitor();
    if (monitor != nullptr && slot >= 0 && slot < cUnplug::kSlots) {
        if (lock) {
            monitor->setLockedController(slot, channel);
        } else {
            monitor->clearLockedController(slot, channel);
        }
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_GetLockedController(VexValue*, int) {
    const int32_t slot = IntArgument(0);
    const cUnplug* monitor = cUnplug::Monitor();
    // An invalid slot answers undefined, while a valid slot with no monitor answers an object
    // whose controllerid is -1.
    if (slot < 0 || slot >= cUnplug::kSlots) {
        return Undefined();
    }
    return ControllerIdResult(monitor != nullptr ? monitor->getLockedController(slot) : -1);
}

VexValue* cInputCmdTranslator::sMethod_GetUnPluggedControllerID(VexValue*, int) {
    const cUnplug* monitor = cUnplug::Monitor();
    return ControllerIdResult(monitor != nullptr ? monitor->getUnPluggedControllerID() : -1);
}

// Pushes the integration's input state and turns the unplugged checks off; PopInputState undoes
// both. The two call the monitor directly, without the test for a change that enableUnplugged
// makes, so nested pushes are all passed on and each needs its own pop.
VexValue* cInputCmdTranslator::sMethod_PushInputState(VexValue*, int) {
    if (cVexInputIntegration* integration = Integration()) {
        integration->PushInputState();
    }
    if (cUnplug* monitor = cUnplug::Monitor()) {
        monitor->enableUnplugged(false);
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_PopInputState(VexValue*, int) {
    if (cVexInputIntegration* integration = Integration()) {
        integration->PopInputState(-1);
    }
    if (cUnplug* monitor = cUnplug::Monitor()) {
        monitor->enableUnplugged(true);
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_enableUnplugged(VexValue*, int) {
    const bool enable = BoolArgument(0);
    cUnplug* monitor = cUnplug::Monitor();
    // The monitor's checks nest; the movies only switch them, so a call
    // that would not change anything is dropped.
    if (monitor != nullptr && enable != monitor->areChecksEnabled()) {
        monitor->enableUnplugged(enable);
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_GetWiiDPDPosition(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const cVexInputIntegration* integration = Integration();
    // PointerSeen comes before the WPAD call, so WPADIsDpdEnabled is only asked about channel 0 or
    // 1.
    if (integration == nullptr || !PointerSeen(controller) || !WPADIsDpdEnabled(controller)) {
        return NotValid();
    }
    const bool wide = cVexInputIntegration::IsWideScreen();
    VexValue* result = CreateNewVexObject(3);
    // On a wide screen a pointer at kWideScreenXOffset is reported as 0; on a narrow one x is
    // unchanged. GetScreenSize reports the same shift with the opposite sign as xOffset, so the
    // two have to change together.
    AddReturnParam(result, "x",
                   integration->GetPointerX(controller) -
                       (wide ? cVexInputIntegration::kWideScreenXOffset : 0));
    AddReturnParam(result, "y", integration->GetPointerY(controller));
    AddReturnParam(result, "isValid", int32_t{1});
    return result;
}

VexValue* cInputCmdTranslator::sMethod_GetScreenSize(VexValue*, int) {
    const bool wide = cVexInputIntegration::IsWideScreen();
    VexValue* result = CreateNewVexObject(3);
    AddReturnParam(result, "wideScreen", wide);
    AddReturnParam(
        result, "width",
        wide ? cVexInputIntegration::kWideScreenWidth : cVexInputIntegration::kNarrowScreenWidth);
    AddReturnParam(result, "xOffset", wide ? -cVexInputIntegration::kWideScreenXOffset : 0);
    return result;
}

VexValue* cInputCmdTranslator::sMethod_GetWiiRoll(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const cVexInputIntegration* integration = Integration();
    if (integration == nullptr || !PointerSeen(controller)) {
        return NotValid();
    }
    VexValue* result = CreateNewVexObject(2);
    // The roll is scaled from radians to degrees for the movie: 1.5708 becomes about 90.
    AddReturnParam(result, "value", kRadiansToDegrees * integration->GetRoll(controller));
    AddReturnParam(result, "isValid", int32_t{1});
    return result;
}

VexValue* cInputCmdTranslator::sMethod_GetWiiDistance(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const cVexInputIntegration* integration = Integration();
    if (integration == nullptr || !PointerSeen(controller)) {
        return NotValid();
    }
    VexValue* result = CreateNewVexObject(2);
    AddReturnParam(result, "isValid", int32_t{1});
    AddReturnParam(result, "tVDistance", integration->GetTVDistance(controller));
    return result;
}

VexValue* cInputCmdTranslator::sMethod_SetControllerActiveCallback(VexValue*, int) {
    const cVKString name = GetVexString(0);
    if (cVexInputIntegration* integration = Integration()) {
        integration->SetActiveCallback(name.c_str());
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_GetControllerActiveState(VexValue*, int) {
    const cVexInputIntegration* integration = Integration();
    VexValue* result = CreateNewVexObject(2);
    // Both fields are present in every answer. With no integration they are false, which a movie
    // cannot tell from two inactive remotes.
    AddReturnParam(result, "controllerId0",
                   integration != nullptr && integration->IsControllerActive(0));
    AddReturnParam(result, "controllerId1",
                   integration != nullptr && integration->IsControllerActive(1));
    return result;
}

VexValue* cInputCmdTranslator::sMethod_IsMicrophonePlugged(VexValue*, int) {
    const Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
    return VexValueFactory::CreateBoolean(microphone != nullptr && microphone->isPlugged());
}

VexValue* cInputCmdTranslator::sMethod_SetEnableWiiCursor(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const bool cursor = BoolArgument(1);
    const bool buttons = BoolArgument(2);
    cInput* input = InputOf(controller);
    if (input == nullptr) {
        return Undefined();
    }
    // Read before the assignment below overwrites it. Only a change from true to false releases
    // the controller; false to false leaves it alone.
    const bool wasDrivingUI = input->mButtonsToUI;
    input->mRemotePointerEnabled = cursor;
    input->mButtonsToUI = buttons;
    // A button held while the remote stops driving the UI would never be
    // seen released.
    if (wasDrivingUI && !buttons) {
        if (cVexInputIntegration* integration = Integration()) {
            integration->ReleaseController(static_cast<uint32_t>(controller));
        }
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_GetCurrentDPDId(VexValue*, int) {
    // The host's ids 2 and 3 stand for remotes 0 and 1. Other ids answer undefined and not 0,
    // which would be taken for the first remote.
    switch (UiHostLinks().GetDPDEventControllerId()) {
        case 2:
            return VexValueFactory::CreateInteger(0);
        case 3:
            return VexValueFactory::CreateInteger(1);
        default:
            return Undefined();
    }
}

VexValue* cInputCmdTranslator::sMethod_VibrationStart(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const float strength = GetVexFloat(GetVexValue(1), nullptr);
    // The one vibration setting at index 0 governs both remotes.
    if (!IsRemote(controller) || !cCommonBE::isPadVibration(0) || PadCache == nullptr) {
        return Undefined();
    }
    if (cPadDevice* device = PadCache->device(controller)) {
        device->setActuator(0, strength);
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_VibrationStop(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    // Stopping does not look at the vibration setting, so a rumble started before the setting was
    // turned off can still be ended. It also accepts every pad channel, not just the two remotes.
    if (IsChannel(controller) && PadCache != nullptr) {
        if (cPadDevice* device = PadCache->device(controller)) {
            device->clearAllVibrations();
        }
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_EnableDPD(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const bool enable = BoolArgument(1);
    if (IsChannel(controller) && PadCache != nullptr) {
        if (cNWiiPadDevice* remote = PadCache->remote(controller)) {
            if (enable) {
                remote->enableDPD();
            } else {
                remote->disableDPD();
            }
        }
    }
    return Undefined();
}

VexValue* cInputCmdTranslator::sMethod_IsSecondRemoteUnplugged(VexValue*, int) {
    cUnplug* monitor = cUnplug::Monitor();
    if (monitor == nullptr) {
        return VexValueFactory::CreateBoolean(false);
    }
    // A negative value means nothing is locked in slot 1. Channel 1 is then locked for this query
    // alone and the check is run at once, so that there is a result to read. A lock already in
    // place is left as it is, and the monitor's current result is used.
    const bool probeLock = monitor->getLockedController(1) < 0;
    if (probeLock) {
        monitor->setLockedController(1, 1);
        monitor->checkRemoteUnplugged();
    }
    // Taken into a local before the probe lock is cleared, so clearing cannot affect the answer.
    // The clear has to keep the same condition as the lock, or it could remove a lock set
    // elsewhere.
    const bool unplugged = monitor->isRemoteUnplugged(1);
    if (probeLock) {
        monitor->clearLockedController(1, 1);
    }
    return VexValueFactory::CreateBoolean(unplugged);
}

VexValue* cInputCmdTranslator::sMethod_IsPressedAB(VexValue*, int) {
    const int32_t controller = IntArgument(0);
    const cInput* input = InputOf(controller);
    if (input == nullptr) {
        // Remote 0 or 1 without an input counts as not pressed; a number such as 2 is no remote at
        // all and answers undefined.
        return IsRemote(controller) ? VexValueFactory::CreateBoolean(false) : Undefined();
    }
    const cInputPad* pad = input->mPad;
    // The count is tested before entries 0 and 1 are read, so a pad with mCount 1 answers false
    // without touching mButtons[1]. Values 1.0 and 0.0 give false, 1.0 and 1.0 give true.
    const bool pressed = pad != nullptr && pad->mCount >= 2 && pad->mButtons[0].value != 0.0f &&
                         pad->mButtons[1].value != 0.0f;
    return VexValueFactory::CreateBoolean(pressed);
}
