#pragma once

// One loaded movie: its root movie character, the character table, the
// imports and exports, read and checked once from the movie image.
//
// Loading goes in three steps with the observable effects of the runtime
// of old: `Parse` checks every offset, count, index and text of the image
// and builds the native records (nothing is called, nothing is written);
// `Resolve` decodes the action streams in the walk order that numbers the
// constant items and asks the host for rendering units, sounds and
// textures; `Link` fills import slots and character references. `Unresolve`
// gives everything back in reverse.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexFile.h"

class VexCIH;
class VexImageReader;
class VexLoader;

struct VexImport {
    const char* movieName = nullptr;
    const char* characterName = nullptr;
    int32_t characterIndex = 0;
    VexSharedPtr<VexFile> file;
};

struct VexExport {
    const char* name = nullptr;
    int32_t characterIndex = 0;  // negated once its class definition ran
};

class VexCharacterAnimation {
public:
    VexCharacterAnimation();
    ~VexCharacterAnimation();
    VexCharacterAnimation(const VexCharacterAnimation&) = delete;
    VexCharacterAnimation& operator=(const VexCharacterAnimation&) = delete;

    // Checks the images and builds the records; false with `error` set
    // when anything lies outside or is malformed.
    bool Parse(VexImageView movieImage, VexImageView constImage, std::string* error);
    // Decodes streams and asks the host for assets; imports are requested
    // from `loader`. False (everything undone) when a stream is refused.
    bool Resolve(void* hostAnimation, VexLoader* loader, std::string* error);
    // Imports and character references; every import's file must be
    // linked (state 4 or 5).
    void Link(void* hostAnimation);
    void Unresolve();

    // The movie-format version of the image (byte 9 after ':' at 8).
    int getSwfVersion() const { return mVersion; }
    uint32_t FramePeriod() const { return mFramePeriod; }
    VexCharacter* Root() const { return mRoot; }
    int32_t CharacterCount() const { return int32_t(mTable.size()); }
    // The character at `i` (imports through their slots); null when none.
    VexCharacter* Character(int32_t i) const;
    const std::vector<VexImport>& Imports() const { return mImports; }
    std::vector<VexExport>& Exports() { return mExports; }
    const std::vector<VexExport>& Exports() const { return mExports; }
    int32_t ItemCounter() const { return mItemCounter; }
    int32_t ItemCount() const { return mItemCount; }
    bool Resolved() const { return mResolved; }

    // The import slot whose character index is `index`, or -1.
    int IsImport(int32_t index) const;
    // The index of a character in the table, or -1.
    int UnmapCharacter(const VexCharacter* character) const;
    // The export index in the importing movie's exporter, -1 when missing.
    int GetIDFromImportFile(int importSlot) const;

    // Class definitions and init actions, run once per loaded image.
    void ExportClassDefinitionAssets(VexCIH* clip);
    void ExecuteInitAction(VexCIH* clip, int32_t id);
    void ExecuteInitActions(VexCIH* clip, int32_t id);

private:
    bool ParseCharacter(VexImageReader& reader, VexCharacter& c);
    bool ResolveStreams(std::string* error);
    void UnresolveStreamsOf(VexCharacter& c);

    VexImageView mImage;
    VexImageView mConstants;
    int mVersion = kVexDefaultMovieVersion;
    uint32_t mFramePeriod = 0;
    int32_t mItemCount = 0;
    int32_t mItemCounter = 0;
    bool mResolved = false;
    VexCharacter* mRoot = nullptr;
    std::vector<std::unique_ptr<VexCharacter>> mOwned;
    std::vector<VexCharacter*> mTable;  // null: no character (or unfilled import)
    std::vector<VexImport> mImports;
    std::vector<VexExport> mExports;
};
