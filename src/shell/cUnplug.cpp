/*
 * Keeps, for each player slot, whether the remote on its channel is still there.
 * setLockedController gives a slot its channel, and from then on the slot is polled by one of two
 * pairs of checks: the controller pair also insists on the Nunchuk, the remote pair does not. In
 * each pair the Unplugged check looks at slots in good order and the Plugged check at lost ones,
 * so the unplugged flag decides which of them handles a slot. The queries and messageKey only read
 * the stored flags. Battery requests run beside this and are answered through a static callback
 * that needs a registered monitor.
 */
#include "shell/cUnplug.h"

#include "audio/game/cWiiUsbMicrophone.h"
#include "core/app/app_man.h"
#include "core/tuning/TuningConstants.h"
#include "dance/input/Input.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"
#include "shell/shape_texture.h"

tARGB cUnplug::kTextColor = cfm_sav::Render_Unplug_kTextColor;
tARGB cUnplug::kShadowColor = cfm_sav::Render_Unplug_kShadowColor;
cUnplug* cUnplug::sMonitor = nullptr;
cUnplug::InputLookup cUnplug::sInputLookup = nullptr;
cUnplug::ArchiveLookup cUnplug::sArchiveLookup = nullptr;

namespace {

constexpr const char* kMessageFile = "message.gsh";
constexpr const char* kFontFile = "data/fonts/_VandelText.gfn";
constexpr int kMessageLoadFlags = 0x4100;
// Input state 22: the remote's + button.
constexpr eInputStates kMenuButton = eInputStates::MenuButton;

}  // namespace

cUnplug::cUnplug() {
    clearLockedControllers();
    load();
}

cUnplug::~cUnplug() {
    purge();
    // A battery answer can arrive after this object is gone; with the pointer cleared,
    // controllerStatusCallback drops it.
    if (sMonitor == this) {
        sMonitor = nullptr;
    }
}

uint32_t cUnplug::Now() {
    return TheAppMan != nullptr ? TheAppMan->getTickCount() : 0;
}

void cUnplug::load() {
    // The texture and the font are each guarded by their own empty value, so load can be called
    // again: it picks up a texture that had to wait for the graphics manager and keeps what is
    // already there.
    if (mMessageTexture == -1 && TheGraphicsMan != nullptr) {
        mMessageTexture = LoadShapeTexture(kMessageFile, "message",
                                           sArchiveLookup != nullptr ? sArchiveLookup() : nullptr,
                                           kMessageLoadFlags);
    }
    if (mFont == nullptr) {
        mFont = new cFont(kFontFile, 0);
        if (mFont->m_NumGlyphs == 0) {
            // Without glyphs the messages draw nothing.
            HOSTReportProblem("%s did not load; the unplug messages go without text", kFontFile);
        }
    }
}

void cUnplug::purge() {
    if (mMessageTexture != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveTexture(mMessageTexture);
    }
    // Both members go back to their empty values, so a second purge does nothing and a later load
    // builds them again.
    mMessageTexture = -1;
    delete mFont;
    mFont = nullptr;
}

void cUnplug::setLockedController(int32_t slot, int32_t channel) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    tSlot& s = mSlots[slot];
    s.channel = channel;
    s.connected = true;
    s.batteryCheckRequested = true;
    s.unplugged = false;
    // A negative channel leaves the slot unlocked: probes and battery requests pass over it, and
    // getLockedController answers -1.
    if (channel >= 0) {
        s.locked = true;
        s.remotePresent = true;
    } else {
        s.locked = false;
    }
}

int32_t cUnplug::getLockedController(int32_t slot) const {
    if (slot < 0 || slot >= kSlots || !mSlots[slot].locked) {
        return -1;
    }
    return mSlots[slot].channel;
}

void cUnplug::clearLockedController(int32_t slot, int32_t) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    mSlots[slot] = tSlot();
}

void cUnplug::clearLockedControllers() {
    for (int32_t i = 0; i < kSlots; ++i) {
        clearLockedController(i, 0);
    }
}

void cUnplug::enableUnplugged(bool on) {
    // This is a counter, not a switch, and the checks run only while it is exactly 0. Calls must
    // therefore pair up: after two calls with false, one call with true leaves it at 1 and the
    // checks still off.
    mDisableCount += on ? -1 : 1;
}

namespace {

// The remote alone, or with an attachment other than the Nunchuk.
bool IsRemoteWithoutNunchuk(uint32_t type) {
    return type == WPAD_DEVICE_REMOTE || type == WPAD_DEVICE_CLASSIC ||
           type == WPAD_DEVICE_RESERVED || type == WPAD_DEVICE_UNKNOWN;
}

// Probes the channel of every slot that has one and is in the unplugged
// state asked for, and hands the answer to `answer(slot, result, type)`.
template <class Answer>
void ProbeSlots(cUnplug::tSlot (&slots)[cUnplug::kSlots], bool unplugged, Answer answer) {
    for (cUnplug::tSlot& s : slots) {
        if (s.channel < 0 || s.unplugged != unplugged) {
            continue;
        }
        uint32_t type = WPAD_DEVICE_NONE;
        const int32_t result = WPADProbe(s.channel, &type);
        answer(s, result, type);
    }
}

}  // namespace

void cUnplug::checkControllerUnplugged() {
    if (mDisableCount != 0) {
        return;
    }
    ProbeSlots(mSlots, false, [](tSlot& s, int32_t result, uint32_t type) {
        // A result that matches no branch changes nothing, and the slot is probed again on the
        // next call. Every branch that reports a loss also clears connected, which
        // checkControllerPlugged wants set again before it releases the slot.
        if (result == WPAD_RESULT_COMMUNICATION) {
            s.connected = s.extensionAttached = s.remotePresent = false;
            s.unplugged = true;
        } else if (result == WPAD_RESULT_NO_REMOTE) {
            s.connected = s.remotePresent = false;
            s.unplugged = true;
        } else if (result == WPAD_RESULT_OK && type == WPAD_DEVICE_NUNCHUK) {
            s.extensionAttached = s.remotePresent = true;
        } else if (result == WPAD_RESULT_OK && IsRemoteWithoutNunchuk(type)) {
            // The remote is there but the Nunchuk is missing.
            s.connected = s.extensionAttached = false;
            // remotePresent stays true here, which is how messageKey knows to ask for the Nunchuk
            // instead of reporting a lost remote.
            s.unplugged = s.remotePresent = true;
        } else if (result == WPAD_RESULT_OK && type == WPAD_DEVICE_NONE) {
            s.connected = s.extensionAttached = s.remotePresent = false;
            s.unplugged = true;
        }
    });
}

// Releasing a slot takes a + press, remembered in connected, and then a probe that finds the
// Nunchuk. This check ignores the disable count, so lost slots can recover while the others are
// suspended.
void cUnplug::checkControllerPlugged() {
    const bool switching = TheAppMan != nullptr && TheAppMan->getNextModule() != nullptr;
    for (tSlot& s : mSlots) {
        if (s.channel < 0 || !s.unplugged) {
            continue;
        }
        const cInput* input = sInputLookup != nullptr ? sInputLookup(s.channel) : nullptr;
        // The press is only recorded and the probe skipped, so the release comes on a later call:
        // + seen on call 5 sets connected, and call 6, with the button up and the Nunchuk found,
        // clears unplugged. A pending module change stands in for the press.
        if (switching || (input != nullptr && input->getState(kMenuButton))) {
            s.connected = true;
            s.batteryCheckRequested = true;
            continue;
        }
        uint32_t type = WPAD_DEVICE_NONE;
        const int32_t result = WPADProbe(s.channel, &type);
        if (result == WPAD_RESULT_NO_REMOTE) {
            s.remotePresent = false;
        } else if (result == WPAD_RESULT_OK && type == WPAD_DEVICE_REMOTE) {
            s.extensionAttached = false;
            s.remotePresent = true;
        } else if (result == WPAD_RESULT_OK && type == WPAD_DEVICE_NUNCHUK) {
            s.extensionAttached = s.remotePresent = true;
            if (s.connected) {
                s.unplugged = false;
            }
        }
    }
}

void cUnplug::checkRemoteUnplugged() {
    if (mDisableCount != 0) {
        return;
    }
    ProbeSlots(mSlots, false, [](tSlot& s, int32_t result, uint32_t type) {
        const bool lost = result == WPAD_RESULT_COMMUNICATION || result == WPAD_RESULT_NO_REMOTE ||
                          (result == WPAD_RESULT_OK && type == WPAD_DEVICE_NONE);
        if (lost) {
            s.connected = s.extensionAttached = s.remotePresent = false;
            s.unplugged = true;
        } else if (result == WPAD_RESULT_OK && type == WPAD_DEVICE_NUNCHUK) {
            s.extensionAttached = s.remotePresent = true;
        } else if (result == WPAD_RESULT_OK && IsRemoteWithoutNunchuk(type)) {
            // A missing Nunchuk is only noted here; the slot stays in good order because this pair
            // needs the remote alone.
            s.extensionAttached = false;
            s.remotePresent = true;
        }
    });
}

void cUnplug::checkRemotePlugged() {
    ProbeSlots(mSlots, true, [](tSlot& s, int32_t result, uint32_t type) {
        if (result == WPAD_RESULT_NO_REMOTE) {
            s.remotePresent = false;
        } else if (result == WPAD_RESULT_OK &&
                   (type == WPAD_DEVICE_REMOTE || type == WPAD_DEVICE_NUNCHUK)) {
            s.extensionAttached = type == WPAD_DEVICE_NUNCHUK;
            // No + press is needed in this mode. Requesting the battery check makes
            // checkBatteryLevel ask without waiting out its period.
            s.remotePresent = s.connected = s.batteryCheckRequested = true;
            s.unplugged = false;
        }
    });
}

bool cUnplug::isControllerUnplugged() const {
    return getUnPluggedControllerID() != -1;
}

int32_t cUnplug::getUnPluggedControllerID() const {
    if (mDisableCount != 0) {
        return -1;
    }
    // The lowest lost slot wins, so with several remotes gone the message names one at a time.
    for (int32_t i = 0; i < kSlots; ++i) {
        if (mSlots[i].channel >= 0 && mSlots[i].unplugged) {
            return i;
        }
    }
    return -1;
}

bool cUnplug::isRemoteUnplugged() const {
    if (mDisableCount != 0) {
        return false;
    }
    for (const tSlot& s : mSlots) {
        // This tests remotePresent and not unplugged, so a slot that lacks only its Nunchuk does
        // not count.
        if (s.channel >= 0 && !s.remotePresent) {
            return true;
        }
    }
    return false;
}

bool cUnplug::isRemoteUnplugged(int32_t slot) const {
    if (slot < 0 || slot >= kSlots) {
        return true;
    }
    // Unlike the overload without a slot, this looks at neither the disable count nor the channel,
    // so a freshly cleared slot answers true.
    return !mSlots[slot].remotePresent;
}

bool cUnplug::isMicrophoneNeeded() const {
    const Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
    // A missing microphone object counts as an unplugged one.
    return mMicrophoneRequired && (microphone == nullptr || !microphone->isPlugged());
}

void cUnplug::checkBatteryLevel() {
    const uint32_t now = Now();
    for (tSlot& s : mSlots) {
        // One request at a time: a pending one is answered before the next.
        if (s.requestPending || s.channel < 0 || !s.connected) {
            continue;
        }
        // The unsigned difference stays right when the tick counter wraps. With a last request at
        // tick 1000, tick 4600 is still too early (3600) and tick 4601 asks again, unless a check
        // was requested explicitly.
        if (now - s.lastRequestTick <= kBatteryPeriodTicks && !s.batteryCheckRequested) {
            continue;
        }
        // Set before the call, so that an answer arriving before the call returns is not
        // overwritten and the slot left pending for good.
        s.requestPending = true;
        const int32_t result = WPADGetInfoAsync(s.channel, &s.info, &controllerStatusCallback);
        if (result != WPAD_RESULT_OK) {
            // A refused request is tried again a minute later, not at once.
            s.requestPending = false;
        }
        s.lastRequestTick = now;
        s.batteryCheckRequested = false;
    }
}

bool cUnplug::isBatteryLow(int32_t slot) const {
    if (slot < 0 || slot >= kSlots || mSlots[slot].channel < 0) {
        return false;
    }
    return mSlots[slot].info.battery <= 1;
}

void cUnplug::controllerStatusCallback(int32_t channel, int32_t result) {
    // Without a registered monitor the answer is lost and the asking slot stays pending, so
    // SetMonitor has to come before the first battery request.
    if (sMonitor != nullptr) {
        sMonitor->statusUpdated(channel, result);
    }
}

void cUnplug::statusUpdated(int32_t channel, int32_t result) {
    for (tSlot& s : mSlots) {
        if (s.locked && s.channel == channel) {
            // Cleared for a failed answer too, or the slot would never ask again; a failure shows
            // as an answer tick of 0.
            s.requestPending = false;
            s.lastAnswerTick = result == WPAD_RESULT_OK ? Now() : 0;
            return;
        }
    }
}

const char* cUnplug::messageKey(int32_t* remoteNumber) const {
    const int32_t id = getUnPluggedControllerID();
    const tSlot* s = id >= 0 ? &mSlots[id] : nullptr;
    // Channels count from 0 and the players' numbers from 1, so channel 2 is shown as remote 3; 0
    // means no slot is lost.
    if (remoteNumber != nullptr) {
        *remoteNumber = s != nullptr ? s->channel + 1 : 0;
    }
    if (s == nullptr || !s->remotePresent) {
        return "UNPLUG_REMOTE";
    }
    // The remote is known to be present by now, so an attached Nunchuk means that only the + press
    // is still awaited.
    if (s->extensionAttached || !s->unplugged) {
        return "UNPLUG_RESUME";
    }
    return "UNPLUG_NUNCHUK";
}
