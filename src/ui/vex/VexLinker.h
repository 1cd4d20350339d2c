#pragma once

// Places loaded movies into their target levels and clips. A request
// empties the target at once (it becomes a loading placeholder); the
// movie is placed once the loader has linked it.

#include <cstdint>
#include <vector>

#include "ui/vex/VexFile.h"

class VexCIH;
class VexCharacterAnimationInst;
class VexLoader;

class VexLinkerThingy {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    uint32_t refCount = 0;
    VexSharedPtr<VexFile> file;
    VexCIH* target = nullptr;
    bool placed = false;
};

// What the linker needs of the display objects; the display list provides
// the real forms. The defaults resolve the target through the variable
// paths, turn it into a placeholder or a placed movie by its value kind
// and leave clearing, zombies and ticking to those forms.
class VexLinkerTargets {
public:
    virtual ~VexLinkerTargets() = default;
    // The clip named by `path` from level 0, or null.
    virtual VexCIH* FindTarget(const char* path);
    // Empties the clip (unload events run).
    virtual void ClearTarget(VexCIH* target, bool runUnload);
    // A level root that scripts still reference.
    virtual bool IsZombie(VexCIH* target);
    // A new placeholder in the zombie's place, which waits with a root.
    virtual VexCIH* ReplaceZombie(VexCIH* target);
    // The target becomes a placeholder (kind 19, no instance, defined).
    virtual void MakePlaceholder(VexCIH* target);
    // Attaches the movie's instance (kind 18) and ticks the clip once.
    virtual void PlaceMovie(VexCIH* target, VexCharacterAnimationInst* instance);
    // The target's name for LoadAnimationCompleted.
    virtual const char* TargetName(VexCIH* target);
    virtual void RunActions();
};

class VexLinker {
public:
    VexLinker(VexLoader& loader, VexLinkerTargets& targets);
    ~VexLinker();
    VexLinker(const VexLinker&) = delete;
    VexLinker& operator=(const VexLinker&) = delete;

    void Load(const char* movieName, const char* targetPath);
    void Update();
    // Adds a linked file to the notified list (once).
    void Notify(VexFile* file);
    void CancelLoad(VexCIH* clip);
    VexSharedPtr<VexLinkerThingy> findThingy(VexCIH* clip) const;
    bool isFileImported(const VexFile& file) const;
    // Every pending placement of a file that failed.
    void CancelFile(VexFile* file);

    int PendingCount() const;

private:
    void Erase(VexCIH* clip);

    VexLoader& mLoader;
    VexLinkerTargets& mTargets;
    std::vector<VexSharedPtr<VexLinkerThingy>> mThingies;  // newest first
    std::vector<VexSharedPtr<VexFile>> mNotified;
    bool mNotifiedChanged = false;
};
