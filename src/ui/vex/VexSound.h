#pragma once

// Sound objects (`new Sound(clip)`): play a sound that the clip's movie
// exports, by export name, through the host's sound slot.

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexObject.h"

class VexCIH;

// One export of a movie: its name and, when the exported character is a
// sound, the host's handle of that sound.
struct VexMovieExport {
    const char* name = nullptr;
    bool isSound = false;
    void* soundHandle = nullptr;
};

// What the Sound class needs of the movie images: the exports of the movie
// whose root is `root`, in table order. The movie loader installs its own;
// without one no movie exports anything.
class VexMovieExportAccess {
public:
    virtual ~VexMovieExportAccess() = default;
    virtual int ExportCount(VexCIH* root) = 0;
    // False when `index` names no export.
    virtual bool ExportAt(VexCIH* root, int index, VexMovieExport& out) = 0;
};

// Installs the access (null removes it). The caller keeps ownership.
void VexSetMovieExportAccess(VexMovieExportAccess* access);

class VexSound final : public VexObject {
public:
    // Remembers the root of the movie `clip` belongs to (none for null).
    explicit VexSound(VexCIH* clip);

    VexCIH* GetMovieRoot() const { return mMovieRoot; }
    void* GetSoundHandle() const { return mSoundHandle; }
    const JXStringC& GetExportName() const { return mExportName; }

    // Attaches the first export named `name` (without regard to case) when
    // it is a sound; otherwise the previous attachment stays.
    void Attach(const JXStringC& name);
    // Plays the attached sound; nothing without one.
    void Start() const;

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    static void CleanNativeFunctions();

private:
    VexCIH* mMovieRoot = nullptr;
    void* mSoundHandle = nullptr;
    bool mAttached = false;
    // A copy, so the name outlives the movie image it came from.
    JXStringC mExportName;
};
