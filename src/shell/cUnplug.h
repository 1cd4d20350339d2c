#pragma once

// The controller, battery and microphone unplug monitor. Four player slots,
// each locked to a remote channel, are probed by the modules every update;
// while a locked slot is unplugged the game draws a full-screen message that
// names the remote and says what to do. The monitor also fetches the battery
// level of the locked remotes for the low-battery warning and draws the
// microphone-needed message.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "rvl/wpad.h"

class cFont;
class cInput;
namespace qz::core {
class Big;
}

class cUnplug {
public:
    static constexpr int32_t kSlots = 4;
    // Half size of the message panel on the 640 x 480 front-end screen.
    static constexpr float kBitmapDimX = 256.0f;
    static constexpr float kBitmapDimY = 128.0f;
    static constexpr float kTextScale = 0.9244f;
    // A locked remote's battery is asked for about once a minute.
    static constexpr uint32_t kBatteryPeriodTicks = 3600;
    // Render calls of an unplugged state before the screen shows.
    static constexpr int32_t kFramesBeforeScreen = 10;
    // The longest line drawTextCenter draws, in code units.
    static constexpr int32_t kLineBufferUnits = 256;

    static tARGB kTextColor;
    static tARGB kShadowColor;

    struct tSlot {
        bool locked = false;
        bool batteryCheckRequested = false;
        uint32_t lastAnswerTick = 0;
        uint32_t lastRequestTick = 0;
        bool connected = false;
        bool unplugged = false;
        bool extensionAttached = false;
        bool remotePresent = false;
        WPADInfo info{};
        volatile bool requestPending = false;
        int32_t channel = -1;
    };

    cUnplug();
    virtual ~cUnplug();
    cUnplug(const cUnplug&) = delete;
    cUnplug& operator=(const cUnplug&) = delete;

    void load();
    void purge();

    void setLockedController(int32_t slot, int32_t channel);
    int32_t getLockedController(int32_t slot) const;
    void clearLockedController(int32_t slot, int32_t unused = 0);
    void clearLockedControllers();
    void enableUnplugged(bool on);
    bool areChecksEnabled() const { return mDisableCount == 0; }

    void checkControllerUnplugged();
    void checkControllerPlugged();
    void checkRemoteUnplugged();
    void checkRemotePlugged();

    bool isControllerUnplugged() const;
    int32_t getUnPluggedControllerID() const;
    bool isRemoteUnplugged() const;
    bool isRemoteUnplugged(int32_t slot) const;
    bool isMicrophoneNeeded() const;
    void setMicrophoneRequired(bool required) { mMicrophoneRequired = required; }

    void checkBatteryLevel();
    bool isBatteryLow(int32_t slot) const;
    // Completion of a status request, from the remote library's context.
    void statusUpdated(int32_t channel, int32_t result);

    bool render();
    void renderMicrophoneNeeded();
    void drawTextCenter(float x, float y, const char16_t* text);

    const tSlot& slot(int32_t index) const { return mSlots[index]; }
    int32_t framesUnplugged() const { return mFramesUnplugged; }
    int32_t messageTexture() const { return mMessageTexture; }
    cFont* font() const { return mFont; }
    // The message key the unplugged screen shows now, and its remote number.
    const char* messageKey(int32_t* remoteNumber) const;
    // The text a message key shows: its localised text (null when the
    // locale file has none), formatted with the remote number for the three
    // remote keys and as it stands for "UNPLUG_MICROPHONE"; the built-in
    // text with the key in it when there is no localised one.
    static void formatMessage(const char* key, const char16_t* localised, int32_t remoteNumber,
                              char16_t* out, int32_t units);

    // The monitor the application keeps, which the Home Button host and the
    // remote library's completion reach; null before it is built.
    static cUnplug* Monitor() { return sMonitor; }
    static void SetMonitor(cUnplug* monitor) { sMonitor = monitor; }
    // The application's input object of a remote channel (for the + button
    // of the controller mode); without one no + press is seen.
    using InputLookup = cInput* (*)(int32_t channel);
    static void SetInputLookup(InputLookup lookup) { sInputLookup = lookup; }
    // The application's texture archive, which holds the message panel;
    // null while it is not loaded.
    using ArchiveLookup = const qz::core::Big* (*)();
    static void SetTextureArchiveLookup(ArchiveLookup lookup) { sArchiveLookup = lookup; }

private:
    void setUpFont();
    void drawTexture();
    void drawText();
    void drawMicrophoneText();
    void beginScreen();
    void endScreen();
    static uint32_t Now();
    static void controllerStatusCallback(int32_t channel, int32_t result);

    bool mMicrophoneRequired = false;
    int32_t mFramesUnplugged = 0;
    int32_t mMessageTexture = -1;
    cFont* mFont = nullptr;
    int32_t mDisableCount = 0;
    tSlot mSlots[kSlots];

    static cUnplug* sMonitor;
    static InputLookup sInputLookup;
    static ArchiveLookup sArchiveLookup;
};
