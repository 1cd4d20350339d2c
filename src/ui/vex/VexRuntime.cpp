/*
 * Starts, updates, draws and stops the movie player, and lets the host call script functions. The
 * loader, linker, pool and level list are made in that order and taken down again at the stop, so
 * entry points check for them before use. VexUpdate drives a frame: it steps a replay, ticks the
 * lowest level's movie, or only lets the linker work while no movie is placed, and then releases
 * values and collects garbage if asked. The linker reaches the levels through LevelTargets, and
 * the value layer reaches them through LevelHooks.
 */
#include "ui/vex/VexRuntime.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMath.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexRenderingContext.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexSavedInput.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueFactory.h"
#include "ui/vex/VexValueVector.h"
#include "ui/vex/vex_core_lifecycle.h"

namespace {

// This is also the size of the argument array in VexCallFunction, so both call functions test the
// count against it.
constexpr int kMaxCallArguments = 32;

VexInitParmsT gInitParms;
bool gInitialized = false;
VexLoader* gLoader = nullptr;
VexLinker* gLinker = nullptr;
VexDisplayList* gLevels = nullptr;

VexCharacterAnimationInst* LoadedMovieAt(VexCIH* holder) {
    // A level may hold a mere placeholder, so the kind is tested before the instance is looked at.
    // An undefined clip counts as no movie too.
    if (holder == nullptr || holder->getVtblIndex() != kVexKindMovieRootInstance ||
        holder->isUndefined()) {
        return nullptr;
    }
    return dynamic_cast<VexCharacterAnimationInst*>(holder->GetInstance());
}

// The movie at the lowest level: the first object of the level list.
VexCharacterAnimationInst* LowestMovie() {
    return gLevels != nullptr ? LoadedMovieAt(gLevels->First()) : nullptr;
}

int LevelOfName(const char* path) {
    if (path == nullptr || std::strncmp(path, "_level", 6) != 0 || path[6] == '\0') {
        return -1;
    }
    char* end = nullptr;
    // Digits must run to the end of the path: "_level3" gives 3, while "_level3.clip" and
    // "_level-1" give -1. Numbers from kScriptDepthBase up are refused as well.
    const long level = std::strtol(path + 6, &end, 10);
    return *end == '\0' && level >= 0 && level < VexCIH::kScriptDepthBase ? int(level) : -1;
}

// What the linker does to display objects, over the level list.
class LevelTargets final : public VexLinkerTargets {
public:
    VexCIH* FindTarget(const char* path) override {
        // A level path finds a clip even when the level is empty, because the lookup puts a
        // placeholder there. Other paths take the base class's search.
        const int level = LevelOfName(path);
        return level >= 0 ? _VexGetAnimationAtLevel(level) : VexLinkerTargets::FindTarget(path);
    }
    void ClearTarget(VexCIH* target, bool runUnload) override {
        // Queued actions are dropped only when ClearCIH really took the instance away; a clip that
        // still has one keeps its queue.
        if (target->GetInstance() != nullptr) {
            target->ClearCIH(runUnload);
            // What the movie leaving queued for its clip goes with it.
            if (gpPool != nullptr && target->GetInstance() == nullptr) {
                gpPool->mActionQueue.RemoveActionFor(target);
            }
        }
    }
    bool IsZombie(VexCIH* target) override { return target->GetRemovalState() == VexCIH::kZombie; }
    VexCIH* ReplaceZombie(VexCIH* target) override {
        // The zombie stays in the zombie vector; a new placeholder takes its
        // place in its list.
        VexCIH* prev = target->prev;
        const int32_t depth = target->depth;
        if (prev != nullptr) {
            gLevels->unlink(target);
            // The clip is still read below for its parent and name. The reference held by the
            // zombie vector keeps it alive for that.
            target->Release();
        }
        auto* fresh = new VexCIH(kVexKindLoadingMovieInstance, nullptr, target->GetParent());
        if (fresh == nullptr) {
            return target;
        }
        fresh->name = target->name;
        if (gLevels != nullptr) {
            gLevels->insertAtDepth(depth, fresh);
        }
        return fresh;
    }
    void MakePlaceholder(VexCIH* target) override {
        target->SetInstance(nullptr);
        target->setVtblIndex(kVexKindLoadingMovieInstance);
        target->setIsDefined(true);
    }
    void PlaceMovie(VexCIH* target, VexCharacterAnimationInst* instance) override {
        target->setVtblIndex(kVexKindMovieRootInstance);
        instance->flags |= VexCharacterSpriteInstBase::kPlayingFlag;
        target->SetInstance(instance);
        target->setIsDefined(true);
        target->SetRemovalState(VexCIH::kLive);
        // The root count is raised only from zero, so placing another movie into the same clip
        // does not root it twice.
        if (target->getGCRoot() == 0) {
            target->incGCRoot();
        }
        target->tick();
        // The placement goes into the input recording, so that a replay can hold at this point
        // until the same movie has loaded.
        if (instance->file) {
            VexRecordPlacedMovie(instance->file->name.c_str());
        }
    }
    const char* TargetName(VexCIH* target) override { return target->name.c_str(); }
};

LevelTargets gLevelTargets;

// Keeps every movie file alive while scripts run: a script may load another
// movie over the clip whose movie holds the code it is running, and that
// movie's image must outlast the script.
class HeldFiles {
public:
    HeldFiles() {
        if (gLoader != nullptr) {
            gLoader->ForEachFile(
                [this](const VexSharedPtr<VexFile>& file) { mFiles.push_back(file); });
        }
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

private:
    std::vector<VexSharedPtr<VexFile>> mFiles;
};

// The runtime's answers to the value layer's level seams.
class LevelHooks final : public VexRuntimeHooks {
public:
    VexValue* AnimationAtLevel(int level) override { return _VexGetAnimationAtLevel(level); }
    void RegisterAnimationPoolReferences(VexGCMarker& marker) override {
        // Each is tested on its own because a collection can run while neither exists: VexRestart
        // collects after deleting both.
        if (gpPool != nullptr) {
            gpPool->RegisterReferences(marker);
        }
        if (gLevels != nullptr) {
            gLevels->RegisterReferences(marker);
        }
    }
};

LevelHooks gLevelHooks;
VexInterpreterHooks gInterpreterHooks(&gLevelHooks);

// Writes `text` into a buffer of `size` bytes, cut on a UTF-8 character
// boundary and terminated.
void CopyCut(const char* text, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    size_t length = std::strlen(text);
    if (length >= size) {
        // One byte is kept for the terminator. The three bytes 61 C3 A9 (an "a" and a two-byte
        // letter) with a size of 3 first give length 2; the byte at index 2 is A9, a continuation
        // byte, so length drops to 1 and only the "a" is copied.
        length = size - 1;
        // Step back over continuation bytes of a cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The movie half of the runtime's start: the linker, the pool, the level
// list, the clip stack and the clock. The value layer and the loader are
// started before it.
void StartMovieState() {
    gbVexMouseWheelEnabledDefault = false;
    gLinker = new VexLinker(*gLoader, gLevelTargets);
    gpPool = new VexAnimationPoolData(gInitParms);
    // The recorder is installed at every start and itself ignores the words while recording is
    // off.
    gpPool->mInputRecorder = VexRecordSavedInput;
    gLevels = new VexDisplayList();
    VexMath::ClipStackInit();
    gbGarbageCollectThisFrame = false;
    gbBackgroundColorSet = false;
    // Recorded entries are stamped with this clock, so their times count from the latest start or
    // restart.
    gnCurTick = 0;
}

// The movie half of the runtime's stop: recording and replay end, every
// level is unloaded (without its unload handlers: the interpreter is
// shutting down), the zombies and the linker go. The pool is emptied; it
// is deleted by the caller, after whatever still needs it.
void StopMovieState() {
    // This also switches recording off, so a recording does not carry on across a restart.
    VexResetSavedInputs();
    VexMath::ClipStackShutdown();
    if (gpPool != nullptr) {
        gpPool->PreDestroy();
    }
    delete gLevels;
    gLevels = nullptr;
    // Forced, so that zombies whose count has not yet reached zero go as well.
    VexUpdateZombieVector(true);
    delete gLinker;
    gLinker = nullptr;
}

}  // namespace

VexLoader* VexRuntimeLoader() {
    return gLoader;
}

VexLinker* VexRuntimeLinker() {
    return gLinker;
}

VexDisplayList* VexLevelDisplayList() {
    return gLevels;
}

bool VexIsInitialized() {
    return gInitialized;
}

const VexInitParmsT& VexGetInitParms() {
    return gInitParms;
}

void VexInitialize(const VexInitParmsT* parms) {
    // The parameters are copied because VexRestart builds a new pool from them long after the
    // caller's struct may be gone.
    gInitParms = parms != nullptr ? *parms : VexInitParmsT();
    VexSetRuntimeHooks(&gInterpreterHooks);
    VexCoreInitialize(gInitParms);
    gLoader = new VexLoader();
    StartMovieState();
    // Set last, so VexUpdate and the script calls refuse to run until every part exists.
    gInitialized = true;
}

void VexRestart() {
    if (!gInitialized) {
        return;
    }
    gVexActionInterpreter.mShuttingDown = 1;
    StopMovieState();
    delete gpPool;
    gpPool = nullptr;
    VexSetSwfVersion(0);
    // The flag must drop before StartMovieState, or the interpreter would still count as shutting
    // down while new movies run.
    gVexActionInterpreter.mShuttingDown = 0;
    // What only the levels, the pool or the zombies held goes now, as the
    // value layer's own shutdown would take it: nothing of the movies that
    // ran reaches the next start through the collector's timing.
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
    VexGC::CleanUnreachable();
    StartMovieState();
}

void VexShutdown(int) {
    if (!gInitialized) {
        return;
    }
    gVexActionInterpreter.mShuttingDown = 1;
    StopMovieState();
    delete gLoader;
    gLoader = nullptr;
    VexCoreShutdown();
    // The pool outlives the value layer's shutdown here. VexRestart keeps the value layer and can
    // delete the pool straight after the levels.
    delete gpPool;
    gpPool = nullptr;
    // The hooks stay in place until now, so anything the value layer asks for while it shuts down
    // still gets an answer from them.
    VexSetRuntimeHooks(nullptr);
    VexSetSwfVersion(0);
    gVexActionInterpreter.mShuttingDown = 0;
    gInitialized = false;
}

// Asking for an empty level changes the level list, as the placeholder made here stays in it and
// later lookups return the same clip. Callers that only want to know whether a movie is there use
// LowestMovie instead.
VexCIH* _VexGetAnimationAtLevel(int level) {
    if (gLevels == nullptr || gpPool == nullptr) {
        return nullptr;
    }
    VexCIH* found = nullptr;
    gLevels->findInst(level, nullptr, &found);
    if (found != nullptr) {
        return found;
    }
    auto* placeholder = new VexCIH(kVexKindLoadingMovieInstance, nullptr, nullptr);
    if (placeholder == nullptr) {
        return nullptr;
    }
    // The longest name is "_level" with an 11-character negative number and the terminator, 18
    // bytes in all.
    char name[24];
    std::snprintf(name, sizeof(name), "_level%d", level);
    placeholder->name = name;
    gLevels->insertAtDepth(level, placeholder);
    return placeholder;
}

int _tick(unsigned int elapsedMs) {
    VexCharacterAnimationInst* movie = LowestMovie();
    if (movie == nullptr || gpPool == nullptr) {
        return 0;
    }
    const VexCharacterAnimation* image = movie->file ? movie->file->animation.get() : nullptr;
    // The loader refuses movies without a frame period; should one get here,
    // it ticks once per update rather than forever.
    int64_t period = image != nullptr ? int64_t(image->FramePeriod()) : 0;
    // Milliseconds that do not fill a period carry over in timeBudget. With a period of 40, 100
    // elapsed and 10 carried over make 110: two ticks run and 30 is kept for the next call.
    int64_t budget = int64_t(elapsedMs) + movie->timeBudget;
    if (period <= 0) {
        // A period equal to the budget makes the loop run once and leave 0. When there is no
        // budget, the period of 1 keeps the loop from running.
        period = budget > 0 ? budget : 1;
    }
    int ran = 0;
    while (budget >= period) {
        // Actions queued by the timers or by the clips' tick can run in this same round, and input
        // is handled after them. The linker works last, so the timers and clips meet the movies it
        // swaps in on the next round.
        gpPool->tickIntervalTimers(int(period));
        gLevels->tick();
        gpPool->runActions();
        gpPool->ProcessInputs();
        gLinker->Update();
        budget -= period;
        gnCurTick += int32_t(period);
        ran = 1;
        // Scripts or the linker may have replaced or removed the movie, so the old pointer must
        // not be used again. If no movie is left there is nowhere to keep the remaining budget,
        // and it is dropped. The period is not read again: a movie swapped in here runs at the old
        // one until the next call.
        movie = LowestMovie();
        if (movie == nullptr) {
            return 1;
        }
        // VexUpdate notes one screen grab after each call that ticked, so a recording gets one
        // tick per call. The budget left over is stored below and not lost.
        if (VexSavedInputsEnabled()) {
            break;
        }
    }
    movie->timeBudget = int32_t(budget);
    return ran;
}

void VexUpdate(unsigned int elapsedMs) {
    if (!gInitialized) {
        return;
    }
    {
        // The inner block ends before values are released and garbage is collected, so files that
        // only this holder kept alive are let go first.
        const HeldFiles held;
        // A replay ignores the elapsed time, as its step drives the clock itself.
        if (VexSavedInputReplaying()) {
            VexSavedInputReplayStep();
        } else if (LowestMovie() != nullptr) {
            if (_tick(elapsedMs) != 0) {
                _addScreenGrabToSavedInputs();
            }
        } else {
            if (gLinker != nullptr) {
                gLinker->Update();
            }
            // Input given before any movie is placed is dropped.
            if (gpPool != nullptr) {
                gpPool->FlushInputs();
            }
        }
    }
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
    if (gbGarbageCollectThisFrame) {
        VexGC::CleanUnreachable();
        gbGarbageCollectThisFrame = false;
    }
}

void VexRender() {
    if (gpPool == nullptr || gLevels == nullptr) {
        return;
    }
    gpPool->clearBIL();
    const bool pushed = VexMath::ClipStackPushUnit();
    gLevels->render(VexGetRenderingContext(), VexMaskRenderOperation(0));
    // Popping after a failed push would remove an entry that was not put there by this call.
    if (pushed) {
        VexMath::ClipStackPop();
    }
}

bool VexLowestLevelHasMovie() {
    return LowestMovie() != nullptr;
}

// The host's input is ignored while a recording is replayed.
static bool TakesHostInput() {
    return gInitialized && gpPool != nullptr && !VexSavedInputReplaying();
}

void VexSetDPDPosition(int x, int y, unsigned char controller) {
    if (TakesHostInput()) {
        // The casts choose the overload: the uint8_t marks a pointer position, while the button
        // form in VexAddToInputQueue passes an int32_t in its place.
        gpPool->addInput(int32_t(x), int32_t(y), uint8_t(controller));
    }
}

void VexAddToInputQueue(int type, int state, int controller) {
    if (TakesHostInput()) {
        gpPool->addInput(int32_t(type), int32_t(state), int32_t(controller));
    }
}

void VexAddToInputAnalogQueue(const VexAnalogStickInfo& info) {
    if (TakesHostInput()) {
        gpPool->addAnalogInput(info);
    }
}

void VexFlushInputQueue() {
    if (gpPool != nullptr && !VexSavedInputReplaying()) {
        gpPool->FlushInputs();
    }
}

int VexGetDPDEventControllerId() {
    return gpPool != nullptr ? gpPool->mCurrentEventController : 13;
}

int VexCallFunctionArgs(const char* functionName, char* resultBuffer, size_t resultSize,
                        const char* targetPath, int argCount, const char* const* arguments) {
    if (!gInitialized || functionName == nullptr || argCount < 0 || argCount > kMaxCallArguments) {
        return 0;
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    // Level 0 is the starting point for the path search as well as the default target, and it may
    // be a fresh placeholder. The early returns in this function leave resultBuffer untouched.
    VexValue* level0 = _VexGetAnimationAtLevel(0);
    VexValue* target = level0;
    if (targetPath != nullptr) {
        const JXStringC path(targetPath);
        target = vm.getVariable(level0, nullptr, &path, 1, 1, 0);
    }
    if (target == nullptr || target->isUndefined()) {
        return 0;
    }
    const JXStringC name(functionName);
    VexValue* function = vm.getVariable(target, nullptr, &name, 1, 1, 0);
    if (function == nullptr || !(function->isScriptFunction() || function->isNativeFunction())) {
        return 0;
    }
    const HeldFiles held;
    // The stack depth is saved before the arguments go on, so that the result can be told apart
    // below and CleanupAfterExecution can go back to this state.
    const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
    // Pushed from last to first, so the first argument ends on top: for "a", "b" the stack gets
    // "b" and then "a". A null text is passed as an empty string.
    for (int i = argCount; i > 0; --i) {
        const char* text = arguments[i - 1] != nullptr ? arguments[i - 1] : "";
        vm.stackPush(VexValueFactory::CreateString(text));
    }
    void* registers = VexScriptFunctionBase::PushStaticData();
    vm.callFunction(target, function, argCount);
    // This must be given the pointer that the matching push returned, once the call is over.
    VexScriptFunctionBase::PopStaticData(registers);
    // Anything above the saved depth is taken as the call's result. Its text is copied out before
    // the pop, since the pop may give up the last reference to the value.
    if (vm.stackCount() > saved.valueDepth) {
        if (resultBuffer != nullptr && resultSize > 0) {
            JXStringC text;
            vm.stackAt(0)->toString(text);
            CopyCut(text.c_str(), resultBuffer, resultSize);
        }
        vm.stackPop();
    } else if (resultBuffer != nullptr && resultSize > 0) {
        // A call without a result leaves an empty text, so the caller does not read what an
        // earlier call wrote.
        resultBuffer[0] = '\0';
    }
    vm.CleanupAfterExecution(saved);
    return 1;
}

int VexCallFunction(const char* functionName, char* resultBuffer, size_t resultSize,
                    const char* targetPath, int argCount, ...) {
    // The count is tested before any argument is read, because the array below has room for
    // kMaxCallArguments entries. Each extra argument must be a const char pointer, as va_arg reads
    // it as one.
    if (argCount < 0 || argCount > kMaxCallArguments) {
        return 0;
    }
    const char* arguments[kMaxCallArguments];
    va_list list;
    va_start(list, argCount);
    for (int i = 0; i < argCount; ++i) {
        arguments[i] = va_arg(list, const char*);
    }
    va_end(list);
    return VexCallFunctionArgs(functionName, resultBuffer, resultSize, targetPath, argCount,
                               arguments);
}

void VexLoadAnimation(const char* movieName, const char* targetPath) {
    gbBackgroundColorSet = false;
    if (gLinker != nullptr) {
        gLinker->Load(movieName, targetPath);
    }
}

void VexPartialGarbageCollection() {
    // Nothing is collected here; the flag is served at the end of VexUpdate, when no script
    // started by that update is running.
    gbGarbageCollectThisFrame = true;
}

void VexDeallocateAllStrings() {
    if (gpPool != nullptr && gLevels != nullptr) {
        gLevels->deallocAssetStringRecursive();
    }
}

void VexUpdateZombieVector(bool force) {
    if (gpZombieVector == nullptr) {
        return;
    }
    // Walked from the end, so removing an entry does not shift those still to be visited.
    for (int32_t i = gpZombieVector->GetNumValues() - 1; i >= 0; --i) {
        auto* clip = static_cast<VexCIH*>(gpZombieVector->GetValue(i));
        if (clip == nullptr) {
            continue;
        }
        // Only a clip still marked zombie with a count above or below zero waits. One whose state
        // has changed since leaves the vector at once, whatever its count.
        if (clip->GetRemovalState() == VexCIH::kZombie && !force && clip->getZombieCount() != 0) {
            continue;
        }
        gpZombieVector->RemoveAt(i);
        clip->SetRemovalState(VexCIH::kLive);
        // The file must be reached before SetInstance(nullptr) below, as the way to it leads
        // through the instance. Marked as linked but unplaced, it still counts as loaded in the
        // replay's check.
        if (auto* movie = dynamic_cast<VexCharacterAnimationInst*>(clip->GetInstance())) {
            if (movie->file) {
                movie->file->state = kVexFileLinkedUnplaced;
            }
        }
        clip->setGCRoot(0);
        clip->setIsDefined(false);
        clip->PreDestroy();
        clip->SetInstance(nullptr);
        // The vector's reference.
        clip->Release();
        // A clip torn down here may leave objects that nothing reaches, so a collection is asked
        // for.
        gbGarbageCollectThisFrame = true;
    }
}

bool _isNaN(const VexValue* value) {
    if (value == nullptr) {
        return true;
    }
    if (value->isInteger() || value->isFloat()) {
        return false;
    }
    if (!value->isString()) {
        if (value->isUndefined() || value->isNone()) {
            // Undefined and none count as not a number only for movie version 7; under other
            // versions they pass as numbers.
            return VexGetSwfVersion() == 7;
        }
        return true;
    }
    JXStringC text;
    value->toString(text);
    const char* s = text.c_str();
    const size_t n = std::strlen(s);
    if (n == 0) {
        return true;
    }
    // "0x1F" passes here. "0x1G" falls through to the decimal rules and fails there, because G
    // cannot end a number.
    if (n > 2 && s[0] == '0' && s[1] == 'x') {
        char* end = nullptr;
        std::strtol(s + 2, &end, 16);
        if (end != s + 2 && *end == '\0') {
            return false;
        }
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char last = s[n - 1];
    if (!(last == '-' || last == '+' || last == 'e' || last == '.' || isDigit(last))) {
        return true;
    }
    const char first = s[0];
    if (!(first == '.' || first == '-' || first == '+' || isDigit(first))) {
        return true;
    }
    // A leading dot uses up the single dot allowed, so ".5.1" is not a number, just like "1.2.3".
    bool sawDot = first == '.';
    for (size_t i = 1; i < n; ++i) {
        const char c = s[i];
        if (c == '.' && !sawDot) {
            sawDot = true;
            continue;
        }
        if (c == 'e' && i != 1) {
            if (i == 2 && (first == '-' || first == '+')) {
                return true;
            }
            if (i + 1 < n) {
                const char after = s[i + 1];
                if (!(after == '-' || after == '+' || isDigit(after))) {
                    return true;
                }
                // The sign or digit after the e has been checked already and is skipped, as a sign
                // would fail the digit test below. In "12e-3" the walk goes from the e straight to
                // the 3.
                ++i;
            }
            continue;
        }
        if (!isDigit(c)) {
            return true;
        }
    }
    return false;
}
