#pragma once

// The game's host of the UI runtime. One host runs at a time: the front
// end's in normal mode (MEM1 heap) or the in-game overlay's in overlay mode
// (MEM2 heap, half-size runtime pools). It creates the runtime's pools,
// starts it with the game's start parameters, fills its host callback table
// with the integrations' services, ticks it by a fixed 16 ms per frame,
// draws it into the UI layer and shuts it down again. Next to the runtime it
// owns the game-drawn custom controls, the full-screen movie player and
// (through the rendering integration) the UI camera.

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/math/ARGBColour.h"
#include "core/math/Matrix4.h"
#include "ui/frontend/Singleton.h"
#include "ui/host/cVexMemoryLoadingIntegration.h"

class cKVTVexVariableIntegration;
class cVexCustomControlIntegration;
class cVexMoviePlayer;
class cVexFontIntegration;
class cVexInputIntegration;
class cVexRenderingIntegration;
class iUiHostLinks;
struct VexMatrix;
struct VexSavedInputRecord;
struct VexSysClock;

// The UI movies play no sound through the runtime: front-end sounds go
// through the game's audio natives.
class cVexSoundIntegration {
public:
    virtual ~cVexSoundIntegration() = default;
    static void* LoadSound(void* animation, int index, const char* exportName);
    static void FreeSound(void* sound);
    static void StartSound(void* sound, const char* name);
    static void StartSoundStream(void* sound, int value);
};

enum eVexDisplayMode : int32_t {};

class cVexIntegration {
public:
    // The runtime's pool sizes are the console's times this factor: the
    // runtime's objects hold 64-bit pointers here.
    static inline uint32_t sPoolFactor = 2;

    explicit cVexIntegration(bool overlay);
    virtual ~cVexIntegration();
    cVexIntegration(const cVexIntegration&) = delete;
    cVexIntegration& operator=(const cVexIntegration&) = delete;

    void Initialize();
    void DeInit();
    bool IsDeInitComplete() const;
    bool IsInitialized() const { return mInitialized; }
    bool IsOverlay() const { return mOverlay; }

    // The per-frame tick; the flag says whether input is read in it.
    void Update(bool readInput);
    void UpdateInput();
    void UpdateLoads();
    bool RequiresLoadUpdate() const;
    void CancelAllLoads();

    // The flag selects the overlay background (the game's picture stays).
    void Render(bool overlayBackground);
    void CleanTextures();

    // Null when the movie was already preloaded or its name is refused.
    tAsyncLoads* PreloadVexScreen(const char* name, ePreloadState state, bool cancellable);

    int32_t GetScreenCompleteStatus(const char* screen) const;
    void SetScreenCompleteStatus(int32_t status) { mScreenCompleteStatus = status; }
    void SetDisplayMode(eVexDisplayMode mode) { mDisplayMode = mode; }
    eVexDisplayMode GetDisplayMode() const { return mDisplayMode; }

    void SetupCustomCallbacks();

    cVexMemoryLoadingIntegration* GetMemoryLoadingIntegration() const { return mMemoryLoading; }
    cVexRenderingIntegration* GetRenderingIntegration() const { return mRendering; }
    cVexFontIntegration* GetFontIntegration() const { return mFont; }
    cVexInputIntegration* GetInputIntegration() const { return mInput; }
    cKVTVexVariableIntegration* GetVariableIntegration() const { return mVariable; }
    cVexCustomControlIntegration* GetCustomControlIntegration() const { return mCustomControls; }
    cVexMoviePlayer* GetMoviePlayer() const { return mMoviePlayer; }

    // Callbacks of the table that do nothing: the runtime's asserts, debug
    // output and reports are swallowed.
    static void Assert(const char* expression, const char* file, unsigned line);
    static void DebugPrint(const char* format, ...);
    static void DebugAddSavedInput(VexSavedInputRecord* record, int count);
    static void DebugSetScreenGrabPending(const char* name);
    static void UninitializedVarAccess(const char* name);
    // Local time, whichever time the runtime asks for.
    static void GetRealTimeClock(VexSysClock* clock, bool local);

    // Rows (a, b, 0, 0), (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
    static void SetVexMatrix(t4Matrix& out, VexMatrix* matrix);
    // 0xAARRGGBB to components of 0..1.
    static tARGB ConvertColour(unsigned int argb);

private:
    cVexMemoryLoadingIntegration* mMemoryLoading = nullptr;
    cVexRenderingIntegration* mRendering = nullptr;
    cVexSoundIntegration* mSound = nullptr;
    cKVTVexVariableIntegration* mVariable = nullptr;
    cVexInputIntegration* mInput = nullptr;
    cVexFontIntegration* mFont = nullptr;
    cVexCustomControlIntegration* mCustomControls = nullptr;
    cVexMoviePlayer* mMoviePlayer = nullptr;
    bool mInitialized = false;
    bool mOverlay = false;
    int32_t mScreenCompleteStatus = 0;
    eVexDisplayMode mDisplayMode{};
    iUiHostLinks* mLinks = nullptr;
};

// The most recently constructed host, or null.
inline cVexIntegration* VexHost() {
    return Zetl::Singleton<cVexIntegration>::mSingleton;
}
