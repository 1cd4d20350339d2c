/*
 * Turns a load request into a movie standing in its target clip. Load empties the target, leaves a
 * placeholder and queues a request that pairs the file with the clip; the loader reports linked
 * files through the callbacks set in the constructor, and these gather in the notified list.
 * Update then matches notified files with requests not yet placed, attaches an instance for each
 * match and runs the queued actions last. A placed request stays in the list, so its file still
 * counts when imports are checked.
 */
#include "ui/vex/VexLinker.h"

#include "ui/vex/VexSavedInput.h"

#include <algorithm>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexSavedInput.h"
#include "ui/vex/VexUserFunctions.h"

// Being noexcept, this lets a new expression yield null and skip the constructor when the pool
// returns null, which is why Load tests the result.
void* VexLinkerThingy::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexLinkerThingy::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

void VexSharedPtrDelete(VexLinkerThingy* thingy) {
    delete thingy;
}

namespace {
// Both ends of the range count. The upper end is the placeholder's kind, so a clip still waiting
// for one movie can be found as the target of another.
bool IsClip(const VexValue* value) {
    if (value == nullptr) {
        return false;
    }
    const int kind = value->getVtblIndex();
    return kind >= kVexKindShapeInstance && kind <= kVexKindLoadingMovieInstance;
}
}  // namespace

VexCIH* VexLinkerTargets::FindTarget(const char* path) {
    VexValue* level0 = VexHooks().AnimationAtLevel(0);
    const JXStringC name(path);
    VexValue* value = gVexActionInterpreter.getVariable(level0, nullptr, &name, 1, 1, 0);
    return IsClip(value) ? static_cast<VexCIH*>(value) : nullptr;
}

void VexLinkerTargets::ClearTarget(VexCIH* target, bool) {
    target->SetInstance(nullptr);
}

bool VexLinkerTargets::IsZombie(VexCIH*) {
    return false;
}

VexCIH* VexLinkerTargets::ReplaceZombie(VexCIH* target) {
    return target;
}

void VexLinkerTargets::MakePlaceholder(VexCIH* target) {
    target->SetInstance(nullptr);
    target->setVtblIndex(kVexKindLoadingMovieInstance);
    target->setIsDefined(true);
}

void VexLinkerTargets::PlaceMovie(VexCIH* target, VexCharacterAnimationInst* instance) {
    target->setVtblIndex(kVexKindMovieRootInstance);
    target->SetInstance(instance);
    target->setIsDefined(true);
}

const char* VexLinkerTargets::TargetName(VexCIH*) {
    return "";
}

void VexLinkerTargets::RunActions() {
    if (gpPool != nullptr) {
        gpPool->runActions();
    }
}

VexLinker::VexLinker(VexLoader& loader, VexLinkerTargets& targets)
    : mLoader(loader), mTargets(targets) {
    mNotified.reserve(2);
    // These callbacks capture this, and the destructor writes to the loader to take them back. The
    // loader must therefore outlive the linker.
    mLoader.onLinked = [this](VexFile* file) { Notify(file); };
    mLoader.isImportedByLinker = [this](const VexFile& file) { return isFileImported(file); };
    mLoader.onFailed = [this](VexFile* file) { CancelFile(file); };
}

VexLinker::~VexLinker() {
    mLoader.onLinked = nullptr;
    mLoader.isImportedByLinker = nullptr;
    mLoader.onFailed = nullptr;
}

// Stopping at the first match is enough: Load erases a clip's request before it inserts another,
// so a clip has one at most.
void VexLinker::Erase(VexCIH* clip) {
    for (auto it = mThingies.begin(); it != mThingies.end(); ++it) {
        if ((*it)->target == clip) {
            mThingies.erase(it);
            return;
        }
    }
}

// A null or empty movie name only unloads: the target becomes a placeholder and no request is
// queued.
void VexLinker::Load(const char* movieName, const char* targetPath) {
    VexCIH* target = mTargets.FindTarget(targetPath);
    if (target == nullptr) {
        return;
    }
    VexSharedPtr<VexFile> file;
    if (movieName != nullptr && movieName[0] != '\0') {
        file = mLoader.IsLoaded(movieName);
        if (file) {
            // A file that is already linked will not be reported by the loader again, so it is put
            // on the notified list here for the next placement pass.
            Notify(file.Get());
        } else {
            file = mLoader.Load(movieName);
        }
    }
    mTargets.ClearTarget(target, true);
    if (mTargets.IsZombie(target)) {
        VexSharedPtr<VexLinkerThingy> pending = findThingy(target);
        if (pending) {
            if (pending->file && pending->file->state != kVexFileLinkedUnplaced) {
                pending->file->state = kVexFileLinkedUnplaced;
            }
            // This must use the old clip pointer, since the request is filed under it and the next
            // step may replace the target.
            Erase(target);
        }
        target = mTargets.ReplaceZombie(target);
    }
    mTargets.MakePlaceholder(target);
    // The latest request for a clip wins. After loading A and then B into one clip, only B's
    // request remains, and A finds nothing to fill when it links.
    Erase(target);
    if (file) {
        VexLinkerThingy* thingy = new VexLinkerThingy();
        if (thingy != nullptr) {
            thingy->file = file;
            thingy->target = target;
            mThingies.insert(mThingies.begin(), VexSharedPtr<VexLinkerThingy>(thingy));
        }
    }
}

// The saved input hears of the movie even when the file is already listed; only a new entry raises
// the change flag that makes Update rescan.
void VexLinker::Notify(VexFile* file) {
    VexSavedInputMovieLoaded(file->name.c_str());
    for (const VexSharedPtr<VexFile>& held : mNotified) {
        if (held.Get() == file) {
            return;
        }
    }
    mNotified.emplace_back(file);
    mNotifiedChanged = true;
}

void VexLinker::CancelLoad(VexCIH* clip) {
    Erase(clip);
}

// The clips themselves are not touched and keep the placeholder that Load gave them.
void VexLinker::CancelFile(VexFile* file) {
    std::erase_if(mThingies, [file](const VexSharedPtr<VexLinkerThingy>& thingy) {
        return thingy->file.Get() == file;
    });
}

VexSharedPtr<VexLinkerThingy> VexLinker::findThingy(VexCIH* clip) const {
    for (const VexSharedPtr<VexLinkerThingy>& thingy : mThingies) {
        if (thingy->target == clip) {
            return thingy;
        }
    }
    return {};
}

// Placed requests are asked too, so an import stays in use while a movie that needs it is on
// display. The loader consults this before it cancels imports.
bool VexLinker::isFileImported(const VexFile& file) const {
    for (const VexSharedPtr<VexLinkerThingy>& thingy : mThingies) {
        if (thingy->file && thingy->file->isFileImported(file)) {
            return true;
        }
    }
    return false;
}

int VexLinker::PendingCount() const {
    return int(std::count_if(mThingies.begin(), mThingies.end(),
                             [](const VexSharedPtr<VexLinkerThingy>& t) { return !t->placed; }));
}

void VexLinker::Update() {
    // The loader goes first, so a file it links now can be placed in this same call. If placement
    // is held back below, the notified files stay listed for a later Update.
    mLoader.Update();
    if (!VexSavedInputLinkingAllowed()) {
        return;  // a replay waits for a movie before anything is placed
    }
    const bool any = !mNotified.empty();
    bool restart = true;
    while (restart) {
        restart = false;
        mNotifiedChanged = false;
        for (size_t f = 0; f < mNotified.size() && !restart; ++f) {
            // Counted copies and indexes are used here because the host call below can reenter
            // Load, which may add to or erase from both lists.
            VexSharedPtr<VexFile> file = mNotified[f];
            for (size_t t = 0; t < mThingies.size() && !restart; ++t) {
                VexSharedPtr<VexLinkerThingy> thingy = mThingies[t];
                if (thingy->file.Get() != file.Get() || thingy->placed) {
                    continue;
                }
                auto* instance = new VexCharacterAnimationInst(file);
                if (instance == nullptr) {
                    continue;
                }
                // Only a version still at zero is set, so the first movie placed decides it and
                // later ones leave it alone.
                if (VexGetSwfVersion() == 0) {
                    VexSetSwfVersion(instance->getSwfVersion());
                }
                instance->currentFrame = -1;
                instance->flags |= VexCharacterSpriteInstBase::kLoadEventFlag;
                VexCIH* target = thingy->target;
                mTargets.ClearTarget(target, true);
                // Marked so that a rescan passes over it. Other requests for the same file are
                // still served, since the file stays listed until the passes end.
                thingy->placed = true;
                mTargets.PlaceMovie(target, instance);
                VexHostCall(gVexFuncs.LoadAnimationCompleted, file->name.c_str(),
                            mTargets.TargetName(target));
                // A script that loaded another movie changed the list.
                restart = mNotifiedChanged;
            }
        }
    }
    if (any) {
        // The list is cleared before the actions run. An action may load a linked movie and so
        // notify a file, and that entry has to survive for the next Update.
        mNotified.clear();
        mTargets.RunActions();
    }
}
