/*
 * Turns the sampled state of two remotes into events for the UI runtime. Update runs the frame: it
 * ages the recent presses, waits out the pause after a pop, then queues for each enabled remote
 * its buttons, stick and pointer. Which remotes are enabled is kept on a small stack of levels:
 * PushInputState opens a level with both off, SetActiveStatus changes the current one, and
 * PopInputState removes one. Presses in the same exclusivity group hold each other back for a few
 * updates, so that one action does not reach the movies as several.
 */
#include "ui/natives/cVexInputIntegration.h"

#include <cmath>

#include "core/shell/gx_colour.h"
#include "core/shell/shell_links.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "shell/cUnplug.h"
#include "ui/natives/ui_host_links.h"

namespace {

using S = eInputStates;

// Types of the runtime's input events.
constexpr int32_t kTypeLeft = 1;
constexpr int32_t kTypeRight = 2;
constexpr int32_t kTypeHome = 3;
constexpr int32_t kTypeUp = 14;
constexpr int32_t kTypeDown = 15;
constexpr int32_t kTypeDebug = 19;
constexpr int32_t kTypeSelect = 300;
constexpr int32_t kTypeStart = 301;
constexpr int32_t kTypeNext = 302;
constexpr int32_t kTypePrevious = 303;
constexpr int32_t kTypeMisc = 304;
constexpr int32_t kTypeOption = 305;
constexpr int32_t kTypeShift2 = 307;
constexpr int32_t kTypeLShift1 = 308;
constexpr int32_t kTypeRShift1 = 309;

constexpr int32_t kPressed = 0;
constexpr int32_t kReleased = 1;

// A remote counts as present when its pad reported values this frame.
bool HasSampledDevice(const cInput* input) {
    return input != nullptr && input->mPad != nullptr && input->mPad->mCount > 0;
}

// The limit itself is a valid result, so a pointer at or past the right edge gives the full width
// and not the width less one.
int32_t ClampedPixel(float value, int32_t limit) {
    const int32_t pixel = shell::SaturateToInt(static_cast<double>(value));
    return pixel < 0 ? 0 : (pixel > limit ? limit : pixel);
}

}  // namespace

// Each row holds the input state to test, the event type, pressed or released, and the exclusivity
// group. The order matters: when two buttons of a held-back group go down in the same update, the
// earlier row wins, so Start beats Select and Up beats Left. A row's index also selects its press
// counter. Both Shift2 buttons send the same type, so the movies cannot tell them apart by it.
const cVexInputIntegration::tButtonMapping cVexInputIntegration::mPlatformButtonMap[kNumButtons] = {
    {S::VexStart, kTypeStart, kPressed, 0},
    {S::VexSelect, kTypeSelect, kPressed, 0},
    {S::VexHome, kTypeHome, kPressed, 0},
    {S::VexNext, kTypeNext, kPressed, 0},
    {S::VexPrevious, kTypePrevious, kPressed, 0},
    {S::VexOption, kTypeOption, kPressed, 0},
    {S::VexMisc, kTypeMisc, kPressed, 0},
    {S::VexDebug, kTypeDebug, kPressed, 0},
    {S::VexRShift1, kTypeRShift1, kPressed, 2},
    {S::VexRShift2, kTypeShift2, kPressed, 2},
    {S::VexLShift1, kTypeLShift1, kPressed, 2},
    {S::VexLShift2, kTypeShift2, kPressed, 2},
    {S::VexUp, kTypeUp, kPressed, 1},
    {S::VexDown, kTypeDown, kPressed, 1},
    {S::VexLeft, kTypeLeft, kPressed, 1},
    {S::VexRight, kTypeRight, kPressed, 1},
    {S::VexUpReleased, kTypeUp, kReleased, 2},
    {S::VexDownReleased, kTypeDown, kReleased, 2},
    {S::VexLeftReleased, kTypeLeft, kReleased, 2},
    {S::VexRightReleased, kTypeRight, kReleased, 2},
    {S::VexStartReleased, kTypeStart, kReleased, 2},
    {S::VexSelectReleased, kTypeSelect, kReleased, 2},
    {S::VexHomeReleased, kTypeHome, kReleased, 2},
    {S::VexNextReleased, kTypeNext, kReleased, 2},
    {S::VexPreviousReleased, kTypePrevious, kReleased, 2},
    {S::VexOptionReleased, kTypeOption, kReleased, 2},
    {S::VexMiscReleased, kTypeMisc, kReleased, 2},
    {S::VexDebugReleased, kTypeDebug, kReleased, 2},
    {S::VexRShift1Released, kTypeRShift1, kReleased, 2},
    {S::VexRShift2Released, kTypeShift2, kReleased, 2},
    {S::VexLShift1Released, kTypeLShift1, kReleased, 2},
    {S::VexLShift2Released, kTypeShift2, kReleased, 2},
};

// The action buttons are shared between both remotes; the directions are
// held back per remote; shifts and releases never are.
const cVexInputIntegration::tExclusivityGroup
    cVexInputIntegration::mExclusivityGroupsDelay[kNumGroups] = {
        {2, false},
        {5, true},
        {0, false},
};

// When false, Update lets presses through without looking at the groups, though the counters go on
// being aged.
bool cVexInputIntegration::sExclusivityEnabled = true;

cVexInputIntegration::cVexInputIntegration() {
    Reset();
}

void cVexInputIntegration::Reset() {
    const cUnplug* monitor = cUnplug::Monitor();
    const int32_t lock0 = monitor != nullptr ? monitor->getLockedController(0) : -1;
    const int32_t lock1 = monitor != nullptr ? monitor->getLockedController(1) : -1;
    // Without a lock both remotes are enabled. With one, only the locked remotes are: if slot 0 is
    // locked to remote 1 and slot 1 to none, remote 0 is off on all levels. A missing monitor
    // counts as no lock.
    const bool anyLock = lock0 >= 0 || lock1 >= 0;
    for (auto& level : mEnabled) {
        for (int32_t c = 0; c < kNumControllers; ++c) {
            level[c] = !anyLock || lock0 == c || lock1 == c;
        }
    }
    mCurrentLevel = 0;
}

bool cVexInputIntegration::IsEnabled(int32_t level, int32_t controller) const {
    if (level < 0 || level >= kNumLevels || controller < 0 || controller >= kNumControllers) {
        return false;
    }
    return mEnabled[level][controller];
}

bool cVexInputIntegration::IsControllerActive(int32_t controller) const {
    return controller >= 0 && controller < kNumControllers && mControllerActive[controller];
}

bool cVexInputIntegration::IsWideScreen() {
    const shell::Links& links = shell::GetLinks();
    // Without a graphics link the screen is treated as narrow.
    return links.graphics != nullptr && links.graphics->GetTVDisplayFormat() == 1;
}

void cVexInputIntegration::SetActiveStatus(int32_t controller, bool on) {
    // -1 stands for both remotes and also empties the event queue, so events queued before the
    // switch do not reach the movies after it. Switching a single remote leaves the queue alone,
    // and any other number is ignored.
    if (controller == -1) {
        mEnabled[mCurrentLevel][0] = on;
        mEnabled[mCurrentLevel][1] = on;
        UiHostLinks().FlushInputQueue();
    } else if (controller >= 0 && controller < kNumControllers) {
        mEnabled[mCurrentLevel][controller] = on;
    }
}

int32_t cVexInputIntegration::PushInputState() {
    // The table has four levels; a fifth would be written past it.
    if (mCurrentLevel >= kNumLevels - 1) {
        return mCurrentLevel;
    }
    ++mCurrentLevel;
    // The new level starts with both remotes off, so nothing is sent until SetActiveStatus turns
    // one on. The level returned is what PopInputState expects in order to remove this one.
    SetActiveStatus(-1, false);
    return mCurrentLevel;
}

void cVexInputIntegration::PopInputState(int32_t level) {
    // Levels need not be popped in the order they were pushed. Popping level 1 while level 2 is
    // current copies level 2 down over it, and level 1 becomes current with the settings of the
    // former level 2. Popping the current level needs no copying; the decrement below is enough.
    if (level >= 0 && level < mCurrentLevel && level < kNumLevels - 1) {
        for (int32_t row = level; row < kNumLevels - 1; ++row) {
            mEnabled[row][0] = mEnabled[row + 1][0];
            mEnabled[row][1] = mEnabled[row + 1][1];
        }
    }
    // Update sends nothing while this counts down, so a button still held from the closed screen
    // does not act at once on the one below it.
    mPopCoolDown = kPopCoolDown;
    // A pop at level 0 keeps level 0: a level of -1 would index outside
    // the table.
    if (mCurrentLevel > 0) {
        --mCurrentLevel;
    }
    UiHostLinks().FlushInputQueue();
}

void cVexInputIntegration::ReleaseAll() {
    for (uint32_t c = 0; c < 4; ++c) {
        ReleaseController(c);
    }
}

void cVexInputIntegration::ReleaseController(uint32_t controller) {
    // Only Next and the four directions are released here; other buttons get no event. The events
    // are queued whether or not the remote is enabled.
    static constexpr int32_t kReleasedTypes[] = {kTypeNext, kTypeLeft, kTypeRight, kTypeUp,
                                                 kTypeDown};
    const int32_t runtimeController = static_cast<int32_t>(controller) + kFirstRuntimeController;
    for (int32_t type : kReleasedTypes) {
        UiHostLinks().AddToInputQueue(type, kReleased, runtimeController);
    }
}

void cVexInputIntegration::Update() {
    // Indexed by group and then by remote. Group 2 has no row, so it has to be ruled out before
    // this is read.
    bool heldBack[2][kNumControllers] = {};

    for (int32_t row = 0; row < kNumButtons; ++row) {
        const int32_t group = mPlatformButtonMap[row].group;
        for (int32_t c = 0; c < kNumControllers; ++c) {
            uint32_t& counter = mPressCounters[row][c];
            // A counter is 1 on the press and 0 when idle. With a delay of 2 the next update makes
            // it 2 and the one after makes it 3; both still hold the group back, and the 3 then
            // clears it, so the third update is free. The delay is thus the number of updates held
            // back after a press.
            if (counter != 0) {
                ++counter;
                if (group == 0) {
                    heldBack[0][0] = heldBack[0][1] = true;
                } else if (group == 1) {
                    heldBack[1][c] = true;
                }
            }
            if (group < 2 && counter > mExclusivityGroupsDelay[group].delay) {
                counter = 0;
            }
        }
    }

    // The count runs down to and including 0, so a value of 2 skips three updates. The press
    // counters above have already been aged, so the exclusivity delays run on during the pause.
    if (mPopCoolDown >= 0) {
        --mPopCoolDown;
        return;
    }
    mPopCoolDown = -1;

    iUiHostLinks& links = UiHostLinks();
    const bool wide = IsWideScreen();
    for (int32_t c = 0; c < kNumControllers; ++c) {
        const cInput* input = links.GetInput(c);

        // Checked before the enabled test, so a remote that comes or goes is noticed even while
        // its input is switched off.
        const bool active = HasSampledDevice(input);
        if (active != mControllerActive[c]) {
            // Stored before the callback, so a movie function that asks for the status sees the
            // new one.
            mControllerActive[c] = active;
            if (!mActiveCallback.isEmpty()) {
                links.CallFunction(mActiveCallback.c_str());
            }
        }
        if (!mEnabled[mCurrentLevel][c] || input == nullptr) {
            continue;
        }

        for (int32_t row = 0; row < kNumButtons; ++row) {
            const tButtonMapping& mapping = mPlatformButtonMap[row];
            if (!input->getState(mapping.inputState) || !input->mButtonsToUI) {
                continue;
            }
            // Group 2 is tested first because it has no entry in `heldBack`. Releases belong to
            // it, so a release is sent even when a press of its group is being held back.
            if (sExclusivityEnabled && mapping.group != 2 && heldBack[mapping.group][c]) {
                continue;
            }
            // Marking the group at once also blocks later rows in this same update. For group 0 it
            // blocks the other remote too, so if both press Start together only remote 0 is heard.
            if (mapping.group == 0) {
                heldBack[0][0] = heldBack[0][1] = true;
            } else if (mapping.group == 1) {
                heldBack[1][c] = true;
            }
            mPressCounters[row][c] = 1;
            links.CharModelButtonPressed();
            links.AddToInputQueue(mapping.type, mapping.state, c + kFirstRuntimeController);
        }

        const float stickX = input->getValue(S::VexRStickX);
        const float stickY = input->getValue(S::VexRStickY);
        // A stick at rest queues nothing, so no event tells the movies that it has returned to the
        // centre.
        if (std::fabs(stickX) > 0.001f || std::fabs(stickY) > 0.001f) {
            links.AddToInputAnalogQueue(
                VexAnalogStickInfo{stickX, stickY, static_cast<uint8_t>(c), kStickKind});
        }

        // While the remote gives no valid pointing data, the last roll, distance and pointer
        // position are kept.
        if (input->getValue(S::VexRemoteValid) > 0.0f) {
            mRoll[c] = input->getValue(S::VexRoll);
            mTVDistance[c] = input->getValue(S::VexTVDistance);
            const int32_t width = wide ? kWideScreenWidth : kNarrowScreenWidth;
            // Coordinates from -1 to 1 are spread over the screen: 0 gives half the width and 240
            // lines down, 1 gives the full width and 480. Values outside that range are held at
            // the edge.
            mPointerX[c] = ClampedPixel(
                0.5f * (1.0f + input->getValue(S::VexRemoteX)) * static_cast<float>(width), width);
            mPointerY[c] =
                ClampedPixel(240.0f * (1.0f + input->getValue(S::VexRemoteY)), kScreenHeight);
            if (input->mRemotePointerEnabled) {
                // Only the position sent to the runtime is shifted on a wide screen; the stored
                // one still counts from the left edge.
                links.SetDPDPosition(wide ? mPointerX[c] - kWideScreenXOffset : mPointerX[c],
                                     mPointerY[c], static_cast<uint8_t>(c));
            }
        }
    }
}
