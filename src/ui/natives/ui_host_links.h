#pragma once

// What the native-function objects and the UI input levels ask of the parts
// around them that are built elsewhere: the UI runtime's input queue, the UI
// host (its input integration, movie preloads, fonts, garbage collection
// and camera), the front-end module's preloads, the character model
// manager and the application's input objects. The UI host installs its
// implementation with SetUiHostLinks when it starts; until then a quiet
// stand-in answers (input goes to the runtime's queue; no input objects, no
// preloads).

#include <cstdint>

#include "ui/vex/VexInput.h"

class cInput;
class cVexInputIntegration;

class iUiHostLinks {
public:
    virtual ~iUiHostLinks() = default;

    // The runtime's input entry points. States: 0 pressed, 1 released;
    // controllers 4 to 7 are the remotes 0 to 3.
    // By default they go straight to the runtime (which ignores them until
    // it has started).
    virtual void AddToInputQueue(int32_t type, int32_t state, int32_t controller);
    virtual void AddToInputAnalogQueue(const VexAnalogStickInfo& info);
    virtual void SetDPDPosition(int32_t x, int32_t y, uint8_t controller);
    virtual void FlushInputQueue();
    // The controller of the pointer event being handled (2 and 3 for the
    // two remotes); -1 when there is none.
    virtual int32_t GetDPDEventControllerId() { return -1; }
    // Calls a script function of the movies with no arguments.
    virtual void CallFunction(const char* /*name*/) {}

    // The UI host.
    virtual cVexInputIntegration* GetInputIntegration() { return nullptr; }
    virtual void PreloadVexScreen(const char* /*movie*/, int32_t /*level*/, bool /*async*/) {}
    virtual void FontChangeScreen(const char* /*screen*/) {}
    virtual void FontDisableTrackAllocate() {}
    virtual void MarkGCOnNextLoadComplete() {}
    virtual void CameraChangeScreen(const char* /*screen*/) {}

    // The application's language from the console settings ("ApplyOptions").
    virtual void InitLocale() {}

    // The front-end module's preloads behind the start-up screens.
    virtual void FEPreloadAtLegal() {}
    virtual void FEPreloadAtStart() {}

    // The character model manager hears every UI button press.
    virtual void CharModelButtonPressed() {}

    // The application's input object of player 0 or 1; null when none.
    virtual cInput* GetInput(int32_t /*player*/) { return nullptr; }
};

// The implementation in use; the quiet stand-in when none was installed.
iUiHostLinks& UiHostLinks();
// Installs an implementation (null restores the stand-in). The object must
// outlive its use.
void SetUiHostLinks(iUiHostLinks* links);
