#pragma once

// Plays the load-screen transition between two modules: a grab of the last
// frame of the outgoing module as the background, a transition object drawn
// over it while the next module loads, an optional wait for a button press,
// and a fade that reveals the new module. It also reads the transitions'
// pictures in the background, one file at a time, and releases their
// textures only after two frames have been drawn without them. Around the
// switch it suspends the controller-unplugged checks, the game and the UI's
// input.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/VKFileSystem.h"
#include "dance/pad/GoodVibration.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"

class cFont;

// A queued or running whole-file read for an owner.
struct tAsyncLoadScreenInfo {
    enum eState : int32_t { kQueued = 0, kReading = 1, kRead = 2, kNew = 3 };
    int32_t state = kNew;
    ILoadScreenAsyncBase* owner = nullptr;
    std::string file;
    int32_t value = 0;
    cVKAsyncFile op;
    tLoadScreenBuffer buffer;
    uint32_t size = 0;
};

// A texture, its texel data or a font waiting to be released.
struct tLoadScreenTextureInfo {
    int32_t id = -1;
    uint8_t* data = nullptr;
    cFont* font = nullptr;
    int32_t age = 0;
};

// A texture and the shape-file bytes it was made from.
struct tLoadScreenTexData {
    int32_t id = -1;
    uint8_t* data = nullptr;
};

class cLoadScreenTransMan {
public:
    enum eState : int32_t {
        kIdle = 0,
        kReadied = 1,
        kRunning = 2,
        kLoadComplete = 3,
        kWaitingForFade = 4,
        kFading = 5,
        kPurging = 6,
    };
    enum eGrabState : int32_t {
        kGrabNone = 0,
        kGrabCreated = 1,
        kGrabRequested = 2,
        kGrabTaken = 3,
        kGrabReady = 4,
        kGrabReleasing = 5,
    };

    static constexpr int kQueueCapacity = 10;
    static constexpr int kPlayers = 4;
    // Renders a freed texture waits before it is released.
    static constexpr int32_t kReleaseAge = 2;
    static constexpr int32_t kGrabReleaseDelay = 2;
    static constexpr int32_t kLoadCompleteCountdown = 2;

    cLoadScreenTransMan() = default;
    virtual ~cLoadScreenTransMan();
    cLoadScreenTransMan(const cLoadScreenTransMan&) = delete;
    cLoadScreenTransMan& operator=(const cLoadScreenTransMan&) = delete;

    // Builds the transition of `type` and prepares the grab texture; false
    // (and nothing changed) when no background can be made.
    bool ReadyAnimation(int32_t type, bool fromGame);
    // The same with a transition already built (owned from now on).
    bool ReadyAnimation(ILoadScreenTransBase* transition, bool fromGame);
    // The grab is taken in the next render; a host that skips drawing
    // frames draws from here until the grab is taken.
    void TakeScreenGrab();
    bool IsAnimationReady();
    void StartTransition();
    void LoadComplete(eTransManLoadType type);
    void Update();
    void Render();
    void KillRumble();

    // Services for transitions and backgrounds.
    // Queues a whole-file read whose bytes go to the owner's ResolveLoad;
    // a read beyond the queue's room resolves the owner at once without
    // data.
    static void AsyncLoadTextureFile(const char* file, int value, ILoadScreenAsyncBase* owner);
    // Forgets the reads queued for `owner` (it is going away).
    static void CancelAsyncLoads(const ILoadScreenAsyncBase* owner);
    static tLoadScreenTexData CompleteTextureFile(const uint8_t* shapeFile, uint32_t size);
    static tLoadScreenTexData LoadTexture(const char* file);
    static void FreeLoadScreenTexture(int id);
    static void FreeLoadScreenTexture(tLoadScreenTexData& data);
    static void FreeLoadScreenFont(cFont* font);
    static int GetCurrentSortKey();

    int32_t getState() const { return mState; }
    int32_t getGrabState() const { return mGrabState; }
    bool isFromGame() const { return mFromGame; }
    bool hasTransition() const { return mTransition != nullptr; }
    ILoadScreenTransBase* getTransition() const { return mTransition; }
    IBackgroundHandler* getBackground() const { return mBackground; }
    float getTimer() const { return mTimer; }
    float getFadeTimer() const { return mFadeTimer; }
    float getFadeTime() const { return mFadeTime; }
    // The alpha the background and the transition are drawn with.
    float currentAlpha() const;
    const cGoodVibration& rumble(int player) const { return mRumble[player]; }
    static int32_t PendingLoads() { return static_cast<int32_t>(AsyncLoads().size()); }
    static int32_t PendingReleases();

private:
    void FinishLoadComplete();
    void StartFade();
    void RestoreInput();
    void InitializeTimer();
    void UpdateAnimation();
    void CleanupTransition();
    void PurgeAnimation();
    void ReleaseBackground();
    void InitRumble();
    void TriggerRumble();
    void UpdateRumble();

    static std::vector<tAsyncLoadScreenInfo*>& AsyncLoads();
    static void LoadUpdate();
    static void StartRead(tAsyncLoadScreenInfo& info);
    static void ClearTextureFreeVector();
    static void ReleaseTextures();
    static void Release(tLoadScreenTextureInfo& info);
    static void QueueRelease(const tLoadScreenTextureInfo& info);

    int32_t mState = kIdle;
    bool mFromGame = false;
    int32_t mCountdown = 0;
    // The UI input level pushed at the end of the load (-1 when none).
    int32_t mInputLevel = -1;
    eTransManLoadType mLoadType = kTransLoadGame;
    float mTimer = 0.0f;
    float mFadeTimer = 0.0f;
    float mFadeTime = 0.0f;
    float mBaseAlpha = 1.0f;
    ILoadScreenTransBase* mTransition = nullptr;
    int32_t mGrabState = kGrabNone;
    IBackgroundHandler* mBackground = nullptr;
    int32_t mReleaseDelay = 0;
    std::array<cGoodVibration, kPlayers> mRumble{};

    // Textures waiting to age, and those aged enough to go at the end of
    // the next update. Neither has a fixed room: a burst of frees waits
    // like any other rather than being released early or written past a
    // queue's end.
    static std::vector<tLoadScreenTextureInfo> TextureFreeVector;
    static std::vector<tLoadScreenTextureInfo> TextureReleaseVector;
    static int32_t DrawOrder;
};
