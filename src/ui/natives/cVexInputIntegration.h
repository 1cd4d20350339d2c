#pragma once

// The UI's input levels: turns the two remotes' input states into the UI
// runtime's button, stick and pointer events. A stack of up to four levels
// keeps an enable flag per controller, so a dialog or a loading screen can
// shut input out and later give back exactly the state beneath it; and
// exclusivity groups let one press through while holding back competing
// presses for a few frames, so one press never fires two menu actions.

#include <cstdint>

#include "core/string/VKString.h"
#include "dance/input/InputStates.h"

class cVexInputIntegration {
public:
    static constexpr int32_t kNumButtons = 32;
    static constexpr int32_t kNumControllers = 2;
    static constexpr int32_t kNumLevels = 4;
    static constexpr int32_t kNumGroups = 3;
    // The runtime numbers the remotes from 4.
    static constexpr int32_t kFirstRuntimeController = 4;
    static constexpr int32_t kStickKind = 502;
    static constexpr int32_t kPopCoolDown = 3;
    static constexpr int32_t kWideScreenWidth = 854;
    static constexpr int32_t kNarrowScreenWidth = 640;
    static constexpr int32_t kScreenHeight = 480;
    static constexpr int32_t kWideScreenXOffset = 107;

    struct tButtonMapping {
        eInputStates inputState;
        int32_t type;
        int32_t state;  // 0 pressed, 1 released
        int32_t group;
    };
    struct tExclusivityGroup {
        uint32_t delay;
        bool perController;
    };

    static const tButtonMapping mPlatformButtonMap[kNumButtons];
    static const tExclusivityGroup mExclusivityGroupsDelay[kNumGroups];
    // Holding back competing presses; on in the game.
    static bool sExclusivityEnabled;

    cVexInputIntegration();
    virtual ~cVexInputIntegration() = default;

    // Back to level 0 with the enables that the remote locks allow.
    void Reset();
    // One input frame.
    void Update();

    // Controller -1 sets both and flushes the runtime's input queue.
    void SetActiveStatus(int32_t controller, bool on);
    // Returns the new level; at the top level nothing is pushed and the top
    // level is returned.
    int32_t PushInputState();
    // Removes row `level` when it lies below the current level (-1 removes
    // none), lowers the level (never below 0), flushes the queue and starts
    // the cool-down.
    void PopInputState(int32_t level);
    void ReleaseAll();
    // Queues releases of Next and the four directions for remote c.
    void ReleaseController(uint32_t controller);

    int32_t GetCurrentLevel() const { return mCurrentLevel; }
    bool IsEnabled(int32_t level, int32_t controller) const;
    bool IsControllerActive(int32_t controller) const;
    const cVKString& GetActiveCallback() const { return mActiveCallback; }
    void SetActiveCallback(const char* name) { mActiveCallback = name; }
    int32_t GetPointerX(int32_t controller) const { return mPointerX[controller]; }
    int32_t GetPointerY(int32_t controller) const { return mPointerY[controller]; }
    float GetRoll(int32_t controller) const { return mRoll[controller]; }
    float GetTVDistance(int32_t controller) const { return mTVDistance[controller]; }

    // True when the television shows 16:9.
    static bool IsWideScreen();

private:
    cVKString mActiveCallback;
    bool mControllerActive[kNumControllers] = {};
    bool mEnabled[kNumLevels][kNumControllers] = {};
    int32_t mCurrentLevel = 0;
    int32_t mPopCoolDown = -1;
    uint32_t mPressCounters[kNumButtons][kNumControllers] = {};
    int32_t mPointerX[kNumControllers] = {};
    int32_t mPointerY[kNumControllers] = {};
    float mRoll[kNumControllers] = {};
    float mTVDistance[kNumControllers] = {};
};
