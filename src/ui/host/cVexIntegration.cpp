/*
 * Runs the UI runtime for the game. The constructor builds the integrations and publishes the
 * host; Initialize then fills the callback table, creates the pools, starts the runtime and loads
 * the fonts. After that, Update advances input, game-drawn parts and runtime by one fixed step,
 * and Render draws either the playing movie or the UI. DeInit stops the runtime while the
 * integrations still exist, so a host can be initialized again, and the destructor runs it before
 * it deletes them. Loads are driven separately through UpdateLoads.
 */
#include "ui/host/cVexIntegration.h"

#include "characters/population/CharModelMan.h"
#include "core/hash/Random.h"
#include "core/system/engine_memory.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/cVexCamera.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/frontend/cVexMoviePlayer.h"
#include "ui/host/cVexFontIntegration.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/host/vex_host_links.h"
#include "ui/natives/cKVTVexVariableIntegration.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/vex/VexDate.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRand.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

// The runtime's pools: the collected-value pool's first and growth blocks,
// then the other pool's.
constexpr unsigned long kNormalPools[4] = {0x40000, 0x10000, 0x80000, 0x10000};
// The first three pools are half the normal size; the fourth is the same in both modes.
constexpr unsigned long kOverlayPools[4] = {0x20000, 0x8000, 0x40000, 0x10000};

VexInitParmsT StartParameters() {
    VexInitParmsT p;
    p.nButtonInstanceSetSize = 512;
    p.nClipEventSetSize = 512;
    p.nListenerSetSize = 64;
    p.nActionQueueSize = 512;
    p.nIntervalTimerCount = 64;
    p.nButtonListSize = 256;
    p.nNewInstanceListSize = 2000;
    p.nInputQueueSize = 64;
    p.nValueStackSize = 384;
    p.nPtrStackSize = 75;
    p.nReleaseVectorSize = 256;
    p.nStringPoolSize = 1024;
    p.nRegisterBlockSize = 256;
    p.nZombieVectorSize = 8;
    p.bReserved = 0;
    p.bPrintZombieReferences = 1;
    return p;
}

// The first argument only picks the heap and is not passed on, so a class whose constructor also
// wants the overlay flag is given it twice. The result is used without further null checks, as a
// failed allocation is reported here.
template <class T, class... Arguments>
T* NewHostObject(bool overlay, Arguments&&... arguments) {
    T* object = new (vexhost::HeapFlag(overlay)) T(static_cast<Arguments&&>(arguments)...);
    if (object == nullptr) {
        vexhost::OutOfMemory("UI host object", sizeof(T));
    }
    return object;
}

}  // namespace

// Gives null for every request, so no sound handle comes from here that FreeSound would have to
// release.
void* cVexSoundIntegration::LoadSound(void*, int, const char*) {
    return nullptr;
}

void cVexSoundIntegration::FreeSound(void*) {}

void cVexSoundIntegration::StartSound(void*, const char*) {}

void cVexSoundIntegration::StartSoundStream(void*, int) {}

// The singleton is set before the integrations are built, so VexHost() already finds this host
// during their constructors; members not built yet are still null then.
cVexIntegration::cVexIntegration(bool overlay) : mOverlay(overlay) {
    Zetl::Singleton<cVexIntegration>::mSingleton = this;
    // The front end's character views load into two model slots of their
    // own; the in-game overlay shares the game's.
    if (!overlay) {
        Population::cCharModelMan::init(2, true);
    }
    cVexMemoryLoadingIntegration::gOverlayMode = overlay;
    mMemoryLoading = NewHostObject<cVexMemoryLoadingIntegration>(overlay, overlay);
    mRendering = NewHostObject<cVexRenderingIntegration>(overlay);
    mSound = NewHostObject<cVexSoundIntegration>(overlay);
    // Static, because AllocateString has no object to ask: it chooses the heap of new strings by
    // this flag.
    cVexFontIntegration::gOverlayMode = overlay;
    mFont = NewHostObject<cVexFontIntegration>(overlay, overlay);
    mInput = NewHostObject<cVexInputIntegration>(overlay);
    mCustomControls = NewHostObject<cVexCustomControlIntegration>(overlay, overlay);
    mMoviePlayer = NewHostObject<cVexMoviePlayer>(overlay);
    mLinks = NewHostObject<cVexHostLinks>(overlay, *this);
    SetUiHostLinks(mLinks);
    cLocalization::Hooks().reallocateAllStrings = &cVexFontIntegration::ReallocateAllStrings;
}

cVexIntegration::~cVexIntegration() {
    // Must come first, because DeInit still uses the input and font integrations deleted below. It
    // does nothing when the runtime is not running, and it leaves mVariable null, so the delete
    // further down is harmless.
    DeInit();
    cLocalization::Hooks().reallocateAllStrings = nullptr;
    SetUiHostLinks(nullptr);
    delete mLinks;
    delete mMemoryLoading;
    delete mRendering;
    delete mSound;
    delete mVariable;
    delete mInput;
    delete mFont;
    delete mCustomControls;
    delete mMoviePlayer;
    if (!mOverlay) {
        Population::cCharModelMan::purge();
    }
    // A host constructed later has already taken the singleton over and must keep it.
    if (Zetl::Singleton<cVexIntegration>::mSingleton == this) {
        Zetl::Singleton<cVexIntegration>::mSingleton = nullptr;
    }
}

void cVexIntegration::SetupCustomCallbacks() {
    VexUserFunctions& f = gVexFuncs;
    // Starts from a fresh table, so no entry set for an earlier host survives.
    f = VexUserFunctions();
    cVexFontIntegration::ApplyFontCallbacks(&f);
    f.Assert = &Assert;
    f.DebugPrint = &DebugPrint;
    f.DebugAddSavedInput = &DebugAddSavedInput;
    f.DebugSetScreenGrabPending = &DebugSetScreenGrabPending;
    f.GetRealTimeClock = &GetRealTimeClock;
    f.UninitializedVarAccess = &UninitializedVarAccess;
    f.LoadSound = &cVexSoundIntegration::LoadSound;
    f.FreeSound = &cVexSoundIntegration::FreeSound;
    f.StartSound = &cVexSoundIntegration::StartSound;
    f.StartSoundStream = &cVexSoundIntegration::StartSoundStream;
    cVexRenderingIntegration::ApplyRenderingCallbacks(&f);
    f.AllocateMemory = &cVexMemoryLoadingIntegration::AllocateMemory;
    f.FreeMemory = &cVexMemoryLoadingIntegration::FreeMemory;
    f.LoadAnimationFile = &cVexMemoryLoadingIntegration::LoadAnimationFile;
    f.FreeAnimation = &cVexMemoryLoadingIntegration::FreeAnimation;
    f.FreeConstantTable = &cVexMemoryLoadingIntegration::FreeConstantTable;
    f.LoadAnimationCompleted = &cVexMemoryLoadingIntegration::LoadAnimationCompleted;
    f.LoadTexture = &cVexMemoryLoadingIntegration::LoadTexture;
    f.FreeTexture = &cVexMemoryLoadingIntegration::FreeTexture;
    f.BindTexture = &cVexMemoryLoadingIntegration::BindTexture;
    cVexVariableIntegration::ApplyVariableCallbacks(&f);
    // Slot 2 is the runtime's own; 35 (hit tests), 37, 38 (byte counts) and
    // 42 stay empty.
    f.FreeMemorySized = nullptr;
    // Set after the Apply calls above, so these entries end up empty whatever those calls wrote.
    f.ShapeHitTest = nullptr;
    f.GetBytesTotal = nullptr;
    f.GetBytesLoaded = nullptr;
    f.Reserved = nullptr;
}

void cVexIntegration::Initialize() {
    if (mInitialized) {
        return;
    }
    // The table is filled before the pools and the runtime start, so that a callback made during
    // the start finds its entry.
    SetupCustomCallbacks();
    const unsigned long* pools = mOverlay ? kOverlayPools : kNormalPools;
    // With the factor at 2, the normal pools become 0x80000, 0x20000, 0x100000 and 0x20000 bytes,
    // the overlay's 0x40000, 0x10000, 0x80000 and 0x20000.
    VexAllocatorInitialize(pools[0] * sPoolFactor, pools[1] * sPoolFactor, pools[2] * sPoolFactor,
                           pools[3] * sPoolFactor);
    const VexInitParmsT parameters = StartParameters();
    VexInitialize(&parameters);
    // Made anew on each start and deleted in DeInit, unlike the other integrations, which live as
    // long as the host. GetVariableIntegration therefore gives null while the runtime is not
    // running.
    mVariable = NewHostObject<cKVTVexVariableIntegration>(mOverlay);
    mVariable->Initialize(mOverlay);
    // Needs the font archive read by cVexFontInterface::Init beforehand; without it the slots stay
    // empty and AllocateString gives null.
    mFont->Initialize();
    VexSeedRand(VKrand());
    mInitialized = true;
}

void cVexIntegration::DeInit() {
    if (!mInitialized) {
        return;
    }
    // The runtime goes before anything it may call back into: the integrations and their fonts
    // still exist during the shutdown.
    VexShutdown(0);
    VexAllocatorShutdown();
    delete mVariable;
    mVariable = nullptr;
    mInitialized = false;
    mInput->Reset();
    // Recorded strings that the runtime released during the shutdown are only marked so far; this
    // deletes them, before the fonts they were built with go.
    cVexFontIntegration::DisableTrackAllocate();
    mFont->DeInit();
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    }
    // Comes last, when the memory freed above is already back in the heaps.
    engine_memory::ConsolidateGeneralHeaps();
}

// DeInit does not check this, so it can return while this is still false; a caller that needs the
// textures gone has to ask here.
bool cVexIntegration::IsDeInitComplete() const {
    return cVexMemoryLoadingIntegration::IsTextureVectorClear();
}

// The runtime is ticked last, so the movies see the input, controls and camera of the same frame.
// The step is fixed at 16 ms whatever time has really passed: 60 calls advance the UI by 960 ms.
void cVexIntegration::Update(bool readInput) {
    if (!mInitialized) {
        return;
    }
    if (readInput) {
        UpdateInput();
    }
    if (mCustomControls != nullptr) {
        mCustomControls->Update(16);
    }
    if (cVexRenderingIntegration::VexCamera != nullptr) {
        cVexRenderingIntegration::VexCamera->Update();
    }
    if (mMoviePlayer != nullptr) {
        mMoviePlayer->Update();
    }
    VexUpdate(16);
}

void cVexIntegration::UpdateInput() {
    if (mInput != nullptr) {
        mInput->Update();
    }
}

// Update does not call this, so the caller has to keep calling it while RequiresLoadUpdate is
// true.
void cVexIntegration::UpdateLoads() {
    mMemoryLoading->CheckAndCompleteAsyncLoad();
}

bool cVexIntegration::RequiresLoadUpdate() const {
    return !mMemoryLoading->IsLoadVectorClear();
}

void cVexIntegration::CancelAllLoads() {
    mMemoryLoading->CancelAllLoads();
}

void cVexIntegration::Render(bool overlayBackground) {
    if (!mInitialized || TheGraphicsMan == nullptr) {
        return;
    }
    mRendering->PreRender();
    // A playing movie replaces the UI for that frame, and overlayBackground then has no effect.
    // PreRender and PostRender enclose both paths.
    if (mMoviePlayer != nullptr && mMoviePlayer->IsPlaying()) {
        mMoviePlayer->Render();
    } else {
        mRendering->Render(overlayBackground);
    }
    mRendering->PostRender();
}

void cVexIntegration::CleanTextures() {
    mMemoryLoading->ClearTextureFreeVector();
}

tAsyncLoads* cVexIntegration::PreloadVexScreen(const char* name, ePreloadState state,
                                               bool cancellable) {
    cVKString full;
    if (!cVexMemoryLoadingIntegration::GenerateFullFilename(name, full)) {
        // A null name is printed as an empty string, because %s must not be given a null pointer.
        HOSTReportProblem("UI movie name \"%s\" is refused; it is not preloaded",
                          name != nullptr ? name : "");
        return nullptr;
    }
    return mMemoryLoading->LoadAnimation(full.c_str(), VexSharedPtr<VexFile>(), state, cancellable);
}

// The screen's name is ignored: the answer is the last value given to SetScreenCompleteStatus, or
// 0 before the first.
int32_t cVexIntegration::GetScreenCompleteStatus(const char*) const {
    return mScreenCompleteStatus;
}

void cVexIntegration::Assert(const char*, const char*, unsigned) {}

void cVexIntegration::DebugPrint(const char*, ...) {}

void cVexIntegration::DebugAddSavedInput(VexSavedInputRecord*, int) {}

void cVexIntegration::DebugSetScreenGrabPending(const char*) {}

void cVexIntegration::UninitializedVarAccess(const char*) {}

void cVexIntegration::GetRealTimeClock(VexSysClock* clock, bool) {
    if (clock == nullptr) {
        return;
    }
    OSCalendarTime time{};
    OSTicksToCalendarTime(OSGetTime(), &time);
    clock->seconds = time.sec;
    clock->minutes = time.min;
    clock->hours = time.hour;
    // The weekday goes into the field named unused. The values are copied without conversion, so
    // the month keeps the OS calendar's count from 0, with January as 0.
    clock->unused = time.wday;
    clock->day = time.mday;
    clock->month = time.mon;
    clock->year = time.year;
    clock->milliseconds = time.msec;
}

// The translation sits in the last row because points are row vectors: x' = a x + c y + tx and y'
// = b x + d y + ty. With a = d = 2, b = c = 0, tx = 10 and ty = 5, the point (3, 4) goes to (16,
// 13). Starting from identity leaves z and w unchanged. The matrix pointer must not be null.
void cVexIntegration::SetVexMatrix(t4Matrix& out, VexMatrix* m) {
    out = t4Matrix(t4mat::Identity);
    out.m[0][0] = m->a;
    out.m[0][1] = m->b;
    out.m[1][0] = m->c;
    out.m[1][1] = m->d;
    out.m[3][0] = m->tx;
    out.m[3][1] = m->ty;
}

// Dividing by 255 makes 0xFF exactly 1. For example, 0x80FF0000 gives alpha 128 / 255, about
// 0.502, red 1, green 0 and blue 0.
tARGB cVexIntegration::ConvertColour(unsigned int argb) {
    return tARGB(static_cast<float>((argb >> 24) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f);
}
