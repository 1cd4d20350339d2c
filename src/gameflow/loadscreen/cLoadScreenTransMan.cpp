/*
 * Runs the state machine that covers a module change, along with the picture reads and delayed
 * releases it depends on. ReadyAnimation takes a transition and a background, TakeScreenGrab and
 * StartTransition set them going, and LoadComplete lets Update move on through waiting, fading and
 * purging. Update advances timers and states, while Render steps the grab and ages freed textures,
 * so both have to be called regularly for a transition to finish. The read queue and the release
 * lists are static and shared by all managers; queue entries point back at their owners, so an
 * owner's reads are cancelled before it is deleted.
 */
#include "gameflow/loadscreen/cLoadScreenTransMan.h"

#include <utility>

#include "core/memory/VKAllocators.h"
#include "core/system/engine_memory.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "render/DrawState.h"
#include "render/cFont.h"
#include "render/drawing_hold.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"
#include "shell/cUnplug.h"
#include "world/cBucketMan.h"

namespace {

constexpr uint32_t kFadeLayer = 22;
constexpr uint32_t kTransitionLayer = 23;
constexpr uint32_t kTransitionAlphaSort = 3;
constexpr int kLoadTextureMemType = 256;
constexpr int kTopOfMem2Aligned = cVKFileSystem::kFlagTemporary | cVKFileSystem::kFlagAlign128;
constexpr int kSyncLoadFlags = 0x500;
// The largest sort key; each draw of one render takes the next lower one.
constexpr int kFirstSortKey = 1023;
constexpr int32_t kWorldEffectsBucket = 3;
constexpr float kRumbleLevel = 0.5f;
constexpr float kRumbleStrength = 2000.0f;

cUnplug* UnplugMonitor() {
    return KVTApp != nullptr ? KVTApp->getUnplug() : nullptr;
}

void EnableUnplugChecks(bool on) {
    if (cUnplug* unplug = UnplugMonitor()) {
        unplug->enableUnplugged(on);
    }
}

void ResetLoadTimer() {
    if (KVTApp != nullptr) {
        KVTApp->getLoadTimer().resetProgress();
    }
}

// Without an application the load counts as finished, which leaves the transition's minimum time
// as the only limit on progress.
float LoadPercent() {
    return KVTApp != nullptr ? KVTApp->getLoadTimer().percent : 100.0f;
}

}  // namespace

std::vector<tLoadScreenTextureInfo> cLoadScreenTransMan::TextureFreeVector;
std::vector<tLoadScreenTextureInfo> cLoadScreenTransMan::TextureReleaseVector;
int32_t cLoadScreenTransMan::DrawOrder = 0;

// The list owns its entries: each one is deleted where it is erased, either on delivery in
// LoadUpdate or in CancelAsyncLoads.
std::vector<tAsyncLoadScreenInfo*>& cLoadScreenTransMan::AsyncLoads() {
    static std::vector<tAsyncLoadScreenInfo*> loads;
    return loads;
}

cLoadScreenTransMan::~cLoadScreenTransMan() {
    if (mTransition != nullptr) {
        CancelAsyncLoads(mTransition);
        delete mTransition;
        mTransition = nullptr;
    }
    if (mBackground != nullptr) {
        CancelAsyncLoads(mBackground);
        mBackground->RemoveScreenGrabTexture();
        delete mBackground;
        mBackground = nullptr;
    }
    HoldDrawing(eDrawingHolder::kLoadScreenGrab, false);
    // Entries still ageing are released here without waiting for further renders, because this
    // manager will not draw again.
    for (tLoadScreenTextureInfo& info : TextureFreeVector) {
        Release(info);
    }
    TextureFreeVector.clear();
    ReleaseTextures();
}

// ---------------------------------------------------------------------------
// Driving a transition

bool cLoadScreenTransMan::ReadyAnimation(int32_t type, bool fromGame) {
    return ReadyAnimation(LoadScreenTransitions::TransitionFactory(type), fromGame);
}

// Ownership passes in even on failure: when no background can be made the transition is deleted
// here, so the caller must not touch the pointer after a false return.
bool cLoadScreenTransMan::ReadyAnimation(ILoadScreenTransBase* transition, bool fromGame) {
    if (transition == nullptr) {
        return false;
    }
    // A background that is only counting down to its release is dropped early, so the check below
    // makes a new one. In the other grab states the existing background is kept and reused.
    if (mGrabState == kGrabReleasing) {
        ReleaseBackground();
    }
    if (mGrabState == kGrabNone) {
        mBackground = transition->CreateBackgroundHandler(false);
        if (mBackground == nullptr) {
            delete transition;
            return false;
        }
        mBackground->CreateScreenGrabTexture(0, 0);
        mGrabState = kGrabCreated;
    }
    mFromGame = fromGame;
    ResetLoadTimer();
    // A transition still held (readied and never started) gives way.
    if (mTransition != nullptr) {
        CancelAsyncLoads(mTransition);
        delete mTransition;
    }
    mTransition = transition;
    mState = kReadied;
    mTransition->Load();
    return true;
}

// Only records the request. The next Render takes the grab, and the one after it lifts the hold
// and marks the grab ready for drawing.
void cLoadScreenTransMan::TakeScreenGrab() {
    mGrabState = kGrabRequested;
    HoldDrawing(eDrawingHolder::kLoadScreenGrab, true);
}

bool cLoadScreenTransMan::IsAnimationReady() {
    return mTransition != nullptr && mTransition->IsReady() &&
           (mBackground == nullptr || mBackground->IsReady());
}

// Expects a transition from ReadyAnimation to be held, since the states that follow call through
// mTransition. The timer starts from zero here because the minimum time is measured from this
// point.
void cLoadScreenTransMan::StartTransition() {
    EnableUnplugChecks(false);
    mState = kRunning;
    mTimer = 0.0f;
}

void cLoadScreenTransMan::LoadComplete(eTransManLoadType type) {
    // Only a running transition accepts this, so a repeated call cannot restart the countdown or
    // change the load type that the later steps rely on.
    if (mState == kRunning) {
        mLoadType = type;
        mState = kLoadComplete;
        mCountdown = kLoadCompleteCountdown;
    }
    UpdateAnimation();
    EnableUnplugChecks(true);
}

void cLoadScreenTransMan::Update() {
    const int32_t hz = KVTApp != nullptr ? KVTApp->getTimerHz() : 0;
    // The step is fixed per call rather than measured: 1 / 60 of a second at 60 Hz, which is also
    // the fallback when no rate is known.
    const float dt = 1.0f / static_cast<float>(hz > 0 ? hz : 60);
    UpdateRumble();
    // Render counts this delay down, but the release itself happens here, outside drawing.
    if (mGrabState == kGrabReleasing && mReleaseDelay <= 0) {
        ReleaseBackground();
    }
    switch (mState) {
        case kReadied:
            if (mTransition != nullptr && !mTransition->IsReady() &&
                (mBackground == nullptr || !mBackground->IsReady())) {
                mTransition->LoadUpdate();
            }
            break;
        case kRunning:
            mTimer += dt;
            UpdateAnimation();
            break;
        case kLoadComplete: {
            // The value before the decrement is tested, so a countdown of 2 reads 2, 1, 0 and the
            // third update is the earliest that can finish. A longer minimum time holds the state
            // beyond that while the countdown goes on below zero.
            const int32_t before = mCountdown--;
            mTimer += dt;
            if (before <= 0 && mTimer > mTransition->GetMinimumTime()) {
                FinishLoadComplete();
            }
            UpdateAnimation();
            break;
        }
        case kWaitingForFade:
            if (mTransition->IsReadyForFade()) {
                StartFade();
            } else {
                UpdateAnimation();
            }
            break;
        case kFading:
            // The scene's effects keep running under the fade into a game.
            if (mLoadType == kTransLoadGame && gBucketMan.m_numBuckets > kWorldEffectsBucket) {
                gBucketMan.updateBucket(kWorldEffectsBucket);
            }
            mFadeTimer += dt;
            if (mFadeTimer >= mFadeTime) {
                CleanupTransition();
            } else {
                UpdateAnimation();
            }
            break;
        case kPurging:
            // The progress is held at its end value while the transition winds down over as many
            // updates as it needs.
            mTransition->Update(1.0f);
            if (mTransition->IsPurgeComplete()) {
                PurgeAnimation();
            }
            break;
        default:
            break;
    }
    LoadUpdate();
    ReleaseTextures();
}

// Passes the transition a progress from the slower of the real load and the minimum time, so a
// quick load does not rush the animation. With a minimum of 4 seconds, 1 second elapsed and 60
// percent loaded, the time share is 25 percent and the transition gets 0.25.
void cLoadScreenTransMan::UpdateAnimation() {
    if (mTransition == nullptr) {
        return;
    }
    float percent = LoadPercent();
    const float minimum = mTransition->GetMinimumTime();
    // A minimum of zero or nearly zero skips the division and leaves the load percentage alone in
    // charge.
    if (minimum > 0.0001f) {
        const float byTime = 100.0f * mTimer / minimum;
        percent = percent < byTime ? percent : byTime;
    }
    // Once the load is reported complete, the bar shows full whatever the load timer or the
    // minimum time says.
    if (mState == kLoadComplete || mState == kWaitingForFade) {
        percent = 100.0f;
    }
    mTransition->Update(percent / 100.0f);
}

void cLoadScreenTransMan::FinishLoadComplete() {
    // The pause state is pushed only for a load into a game, and RestoreInput removes it under the
    // same test, so mLoadType must not change between the two.
    if (mLoadType == kTransLoadGame) {
        cPauseState::Push(cPauseState::kLoadScreenState);
    }
    // Kept so the hand-back removes this level even when a menu has pushed
    // its own on top of it during the load.
    mInputLevel = GameDataServices().PushInputState();
    if (mTransition->LoadComplete()) {
        InitRumble();
        TriggerRumble();
    }
    // A transition with nothing to wait for starts its fade in this same update; the others are
    // polled from kWaitingForFade.
    if (mTransition->IsReadyForFade()) {
        StartFade();
    } else {
        mState = kWaitingForFade;
    }
}

void cLoadScreenTransMan::StartFade() {
    // LoadComplete switched these checks back on for the wait; they stay off during the fade until
    // CleanupTransition enables them.
    EnableUnplugChecks(false);
    mState = kFading;
    RestoreInput();
    InitializeTimer();
    // The load screens' bed holds for as long as the transition waits, and
    // the screen that started it has gone with the old module: the go-ahead
    // ends it here.
    static const char* const kLoadScreenBed[] = {"LoadScreen"};
    GameDataServices().VexCallFunction("FEAudio.StopPersistentSound", 1, kLoadScreenBed);
}

// The fade length depends on the load type, so this must run after LoadComplete has stored it.
void cLoadScreenTransMan::InitializeTimer() {
    mFadeTimer = 0.0f;
    mFadeTime = mTransition->GetFadeTime(mLoadType);
}

void cLoadScreenTransMan::RestoreInput() {
    if (mLoadType == kTransLoadGame) {
        cPauseState::Remove(cPauseState::kLoadScreenState);
    }
    // Passing the stored level instead of popping the top matches the push in FinishLoadComplete,
    // and -1 afterwards records that no level is held.
    GameDataServices().PopInputState(mInputLevel);
    mInputLevel = -1;
    GameDataServices().SetActiveStatus(-1, true);
}

void cLoadScreenTransMan::CleanupTransition() {
    EnableUnplugChecks(true);
    mTransition->Purge();
    // The background leaves on its own schedule: two renders bring the delay from 2 to 0 and the
    // next Update releases it, whether or not the transition has finished purging.
    mGrabState = kGrabReleasing;
    mReleaseDelay = kGrabReleaseDelay;
    ResetLoadTimer();
    if (mTransition->IsPurgeComplete()) {
        PurgeAnimation();
    } else {
        mState = kPurging;
    }
}

// Deletes the transition only; the background may outlive it until its release delay runs out.
void cLoadScreenTransMan::PurgeAnimation() {
    CancelAsyncLoads(mTransition);
    delete mTransition;
    mTransition = nullptr;
    mState = kIdle;
    ResetLoadTimer();
}

void cLoadScreenTransMan::ReleaseBackground() {
    mGrabState = kGrabNone;
    // The hold is lifted here as well, in case the background goes before a requested grab reached
    // the render that normally lifts it.
    HoldDrawing(eDrawingHolder::kLoadScreenGrab, false);
    if (mBackground != nullptr) {
        CancelAsyncLoads(mBackground);
        mBackground->RemoveScreenGrabTexture();
        delete mBackground;
    }
    mBackground = nullptr;
    mReleaseDelay = 0;
}

// Falls in a straight line during the fade: 0.125 seconds into a 0.5 second fade leaves 0.75 of
// the base alpha. A fade of zero length gives 0 at once, which also avoids dividing by zero.
float cLoadScreenTransMan::currentAlpha() const {
    if (mState == kFading && mFadeTime > 0.0f) {
        return mBaseAlpha * (1.0f - mFadeTimer / mFadeTime);
    }
    return mState == kFading ? 0.0f : mBaseAlpha;
}

// Steps the grab first and draws afterwards, so the render that turns kGrabTaken into kGrabReady
// already shows the background. Restarting DrawOrder here lets every render hand out the same run
// of sort keys.
void cLoadScreenTransMan::Render() {
    DrawOrder = 0;
    switch (mGrabState) {
        case kGrabRequested:
            if (mBackground != nullptr) {
                mBackground->TakeScreenGrab(false, static_cast<eGMDrawLayer>(kFadeLayer));
            }
            mGrabState = kGrabTaken;
            break;
        case kGrabTaken:
            // The grabbed frame is written whole by now.
            HoldDrawing(eDrawingHolder::kLoadScreenGrab, false);
            mGrabState = kGrabReady;
            break;
        case kGrabReleasing:
            --mReleaseDelay;
            break;
        default:
            break;
    }
    if (mState == kPurging && mTransition != nullptr) {
        mTransition->PurgeRender();
    }
    cNGCGraphicsMan* man = TheGraphicsMan;
    // The range test relies on kRunning to kFading being consecutive values in eState. Nothing is
    // drawn until the grab is ready, even if the transition is already running.
    if (man != nullptr && mState >= kRunning && mState <= kFading && mGrabState == kGrabReady &&
        mTransition != nullptr) {
        const float alpha = currentAlpha();
        man->PushDrawState();
        man->PushViewport();
        man->PushView();
        man->IdentityView();
        man->SetViewportOrthographicFE(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
        sDrawState& state = *man->CurrentDrawState();
        DS_SET(state, 1, ZWRITE, 0u);
        man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
        DS_SET(state, 2, LAYER, kFadeLayer);
        if (mBackground != nullptr) {
            mBackground->Render(alpha);
        }
        // A second draw state keeps the transition's layer and sort settings apart from the
        // background's. The pops below undo the pushes in reverse order.
        man->PushDrawState();
        sDrawState& top = *man->CurrentDrawState();
        DS_SET(top, 2, LAYER, kTransitionLayer);
        DS_SET(top, 1, ASORT, kTransitionAlphaSort);
        mTransition->Render(alpha);
        man->PopDrawState();
        man->PopView();
        man->PopViewport();
        man->PopDrawState();
        cUnplug* unplug = UnplugMonitor();
        if (unplug != nullptr && unplug->isControllerUnplugged()) {
            unplug->render();
        }
    }
    // This runs in every render, with or without a transition on screen, because the age of a
    // freed texture is counted in renders.
    ClearTextureFreeVector();
    if (KVTApp != nullptr && KVTApp->getHomeNotice().active) {
        DrawHomeButtonDisabledIcon();
    }
}

// ---------------------------------------------------------------------------
// Rumble

void cLoadScreenTransMan::InitRumble() {
    for (int i = 0; i < kPlayers; ++i) {
        if (cCommonBE::isPadVibration(i)) {
            mRumble[i].level = kRumbleLevel;
        }
    }
}

void cLoadScreenTransMan::TriggerRumble() {
    for (int i = 0; i < kPlayers; ++i) {
        // The strength is only ever raised here, so a stronger rumble already under way is not cut
        // down.
        if (cCommonBE::isPadVibration(i) && mRumble[i].strength < kRumbleStrength) {
            mRumble[i].strength = kRumbleStrength;
        }
    }
}

void cLoadScreenTransMan::UpdateRumble() {
    if (mState != kWaitingForFade && mState != kFading) {
        return;
    }
    for (int i = 0; i < kPlayers; ++i) {
        // The flag is true while the transition waits and turns false once the fade begins;
        // KillRumble passes false in any state.
        mRumble[i].update(i, mState == kWaitingForFade);
    }
}

void cLoadScreenTransMan::KillRumble() {
    for (int i = 0; i < kPlayers; ++i) {
        mRumble[i].update(i, false);
    }
}

// ---------------------------------------------------------------------------
// Picture reads

void cLoadScreenTransMan::AsyncLoadTextureFile(const char* file, int value,
                                               ILoadScreenAsyncBase* owner) {
    if (owner == nullptr) {
        return;
    }
    std::vector<tAsyncLoadScreenInfo*>& loads = AsyncLoads();
    // Entries being read or awaiting delivery count towards the limit too. On refusal ResolveLoad
    // runs inside this call, so an owner has to be ready for its answer before the call returns.
    if (file == nullptr || loads.size() >= static_cast<size_t>(kQueueCapacity)) {
        // No room: the owner hears at once that there is nothing, rather
        // than waiting for a read that was never queued.
        HOSTReportProblem("load screen: %s not queued (%d reads waiting); drawn without it",
                          file != nullptr ? file : "(no file)", kQueueCapacity);
        owner->ResolveLoad(nullptr, 0, value);
        return;
    }
    auto* info = new tAsyncLoadScreenInfo();
    info->state = tAsyncLoadScreenInfo::kQueued;
    info->owner = owner;
    info->file = file;
    info->value = value;
    loads.push_back(info);
}

// Has to run before an owner is deleted, since LoadUpdate calls through the stored pointer. A read
// in progress is cancelled and any bytes it hands back are freed.
void cLoadScreenTransMan::CancelAsyncLoads(const ILoadScreenAsyncBase* owner) {
    std::vector<tAsyncLoadScreenInfo*>& loads = AsyncLoads();
    for (size_t i = 0; i < loads.size();) {
        tAsyncLoadScreenInfo* info = loads[i];
        if (info->owner != owner) {
            ++i;
            continue;
        }
        if (info->state == tAsyncLoadScreenInfo::kReading) {
            cVKFileSystem::AsyncCancel(info->op);
            void* bytes = nullptr;
            cVKFileSystem::AsyncRelease(info->op, &bytes, nullptr, nullptr, false);
            delete[] static_cast<uint8_t*>(bytes);
        }
        // The index stays put after an erase because the next entry has moved into this slot.
        loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
        delete info;
    }
}

// A read that cannot start goes straight to kRead with an empty buffer, so the owner gets its null
// answer from the next LoadUpdate by the same route as a failed read.
void cLoadScreenTransMan::StartRead(tAsyncLoadScreenInfo& info) {
    uint32_t size = 0;
    info.state = tAsyncLoadScreenInfo::kReading;
    if (cVKFileSystem::AsyncLoadAt(info.op, info.file.c_str(), nullptr, 0, nullptr,
                                   kTopOfMem2Aligned, false, 0, &size) == nullptr) {
        // Missing file or no memory: the read has ended, without data.
        info.state = tAsyncLoadScreenInfo::kRead;
        info.op.mpHandle = nullptr;
        return;
    }
    info.size = size;
}

// Moves each request one stage per call and keeps a single read in flight. A read found done in
// one update is delivered in the next, and the following request starts in the update after that.
void cLoadScreenTransMan::LoadUpdate() {
    std::vector<tAsyncLoadScreenInfo*>& loads = AsyncLoads();
    bool busy = false;
    // Walking from the back means that erasing entry n leaves the indices still to be visited
    // unchanged.
    for (size_t n = loads.size(); n-- > 0;) {
        tAsyncLoadScreenInfo* info = loads[n];
        if (info->state == tAsyncLoadScreenInfo::kRead) {
            busy = true;
            ILoadScreenAsyncBase* owner = info->owner;
            tLoadScreenBuffer buffer = std::move(info->buffer);
            const uint32_t size = buffer != nullptr ? info->size : 0;
            const int value = info->value;
            // The entry is unlinked and deleted before the owner is called, with its fields copied
            // out first, so an owner that queues another file from ResolveLoad finds this place
            // already free.
            loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(n));
            delete info;
            if (buffer == nullptr) {
                HOSTReportProblem(
                    "load screen: a picture file could not be read; drawn without it");
            }
            owner->ResolveLoad(std::move(buffer), size, value);
        } else if (info->state == tAsyncLoadScreenInfo::kReading) {
            busy = true;
            const int status = cVKFileSystem::AsyncGetStatus(info->op);
            if (status == qz::core::filesys::AsyncOp::kStatusBusy) {
                continue;
            }
            const bool done = status == qz::core::filesys::AsyncOp::kStatusDone;
            // A read that ended in anything but success is cancelled before its operation is
            // released, and then delivered without data.
            if (!done) {
                cVKFileSystem::AsyncCancel(info->op);
            }
            void* bytes = nullptr;
            uint32_t read = 0;
            cVKFileSystem::AsyncRelease(info->op, &bytes, &read, nullptr, false);
            if (done && bytes != nullptr) {
                info->buffer.reset(static_cast<uint8_t*>(bytes));
                info->size = read;
            } else {
                delete[] static_cast<uint8_t*>(bytes);
                engine_memory::ConsolidateGeneralHeaps();
            }
            info->state = tAsyncLoadScreenInfo::kRead;
        }
    }
    if (busy) {
        return;
    }
    // Requests are appended at the back, so the first queued entry found from the front is the
    // oldest.
    for (tAsyncLoadScreenInfo* info : loads) {
        if (info->state == tAsyncLoadScreenInfo::kQueued) {
            StartRead(*info);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Textures

tLoadScreenTexData cLoadScreenTransMan::CompleteTextureFile(const uint8_t* shapeFile,
                                                            uint32_t size) {
    tLoadScreenTexData result;
    cNGCGraphicsMan* man = TheGraphicsMan;
    // The size is limited because ShapeFile takes it as an int, and a larger value would not
    // survive the cast.
    if (man == nullptr || shapeFile == nullptr || size > INT32_MAX) {
        return result;
    }
    const KilnShape::ShapeFile shapes(shapeFile, static_cast<int>(size));
    if (shapes.GetEntryCount() <= 0) {
        return result;
    }
    int offset = 0;
    int length = 0;
    const char* name = nullptr;
    shapes.GetEntry(0, offset, length, name);
    const KilnShape::Shape shape = KilnShape::Shape::InImage(shapeFile + offset, length);
    const int previous = man->SetTextureMemType(kLoadTextureMemType);
    result.id = man->AddTexture(&shape, "LoadScreen Texture", GM_TEXLOCK_NONE, false, -1);
    // The memory type is a setting of the shared graphics manager, so the previous one is put back
    // for whoever adds a texture next.
    man->SetTextureMemType(previous);
    return result;
}

tLoadScreenTexData cLoadScreenTransMan::LoadTexture(const char* file) {
    tIAllocatorHighLock lock;
    cVKIAllocator::m_AllowHighAllocate = true;
    uint32_t size = 0;
    auto* bytes = static_cast<uint8_t*>(cVKFileSystem::Load(file, &size, kSyncLoadFlags, false));
    if (bytes == nullptr) {
        HOSTReportProblem("load screen: %s is not on the disc; drawn without it", file);
        return {};
    }
    tLoadScreenTexData result = CompleteTextureFile(bytes, size);
    // Without a texture the bytes are freed here. On success they go to the caller in data, and
    // have to be returned through FreeLoadScreenTexture because the struct frees nothing itself.
    if (result.id == -1) {
        delete[] bytes;
        return result;
    }
    result.data = bytes;
    return result;
}

void cLoadScreenTransMan::QueueRelease(const tLoadScreenTextureInfo& info) {
    TextureFreeVector.push_back(info);
}

void cLoadScreenTransMan::FreeLoadScreenTexture(int id) {
    QueueRelease(tLoadScreenTextureInfo{id, nullptr, nullptr, 0});
}

void cLoadScreenTransMan::FreeLoadScreenTexture(tLoadScreenTexData& data) {
    QueueRelease(tLoadScreenTextureInfo{data.id, data.data, nullptr, 0});
    // Clearing the caller's copy makes a second call harmless: it queues an empty entry, for which
    // Release has nothing to free.
    data.id = -1;
    data.data = nullptr;
}

void cLoadScreenTransMan::FreeLoadScreenFont(cFont* font) {
    QueueRelease(tLoadScreenTextureInfo{-1, nullptr, font, 0});
}

// The counter goes up before it is used, so the first key after a render begins is 1022, then
// 1021, and so on down.
int cLoadScreenTransMan::GetCurrentSortKey() {
    ++DrawOrder;
    return kFirstSortKey - DrawOrder;
}

int32_t cLoadScreenTransMan::PendingReleases() {
    return static_cast<int32_t>(TextureFreeVector.size() + TextureReleaseVector.size());
}

void cLoadScreenTransMan::ClearTextureFreeVector() {
    for (size_t i = 0; i < TextureFreeVector.size();) {
        tLoadScreenTextureInfo& info = TextureFreeVector[i];
        // An entry is queued with age 0, reaches 1 in the first render and moves on in the second.
        // It is copied before the erase because info refers to the slot being removed.
        if (++info.age >= kReleaseAge) {
            TextureReleaseVector.push_back(info);
            TextureFreeVector.erase(TextureFreeVector.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The texture is removed before the bytes it was made from are deleted. Resetting the entry leaves
// no stale pointers, so releasing it again would do nothing.
void cLoadScreenTransMan::Release(tLoadScreenTextureInfo& info) {
    if (info.id != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveTexture(info.id);
    }
    delete[] info.data;
    delete info.font;
    info = tLoadScreenTextureInfo{};
}

void cLoadScreenTransMan::ReleaseTextures() {
    if (TextureReleaseVector.empty()) {
        return;
    }
    for (tLoadScreenTextureInfo& info : TextureReleaseVector) {
        Release(info);
    }
    TextureReleaseVector.clear();
    // The heaps are consolidated once after the whole batch, and not at all in updates that
    // released nothing.
    engine_memory::ConsolidateGeneralHeaps();
}
