#pragma once

// Sound objects (`new Sound(clip)`): play a sound that the clip's movie
// exports, by export name, through the host's sound slot.

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexObject.h"

class VexCIH;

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
