#pragma once

// The timeline block shared by sprites and movies: frames of controls,
// the label table, and what a clip does when it enters a frame.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexMatrix.h"

class JXStringC;
class VexCIH;
class VexNativeHash;
class VexImageReader;
struct VexCharacter;

struct VexClipAction {
    uint32_t events = 0;
    uint32_t keyCode = 0;
    VexStreamRef stream;
};

// The clip actions of a placement (`VexEventActionSet`).
struct VexEventActionSet {
    std::vector<VexClipAction> actions;
};

// A place-object control (`VexControlPlaceObject2`); the colour transform
// is kept packed as stored and unpacked.
struct VexControlPlaceObject2 {
    uint32_t flags = 0;
    int32_t depth = 0;
    int32_t characterIndex = -1;
    VexMatrix matrix;
    VexnCXForm packedCXForm;
    VexCXForm cxform;
    float ratio = 0.0f;
    const char* name = nullptr;
    int32_t clipDepth = 0;
    std::unique_ptr<VexEventActionSet> clipActions;
};

struct VexFrameControl {
    uint32_t type = 0;
    uint32_t offset = 0;
    // 1 action and 8 init action.
    VexStreamRef stream;
    // 2 frame label.
    const char* label = nullptr;
    // 3 place object.
    VexControlPlaceObject2 place;
    // 4 depth, 5 colour, 6 sound character index, 8 sprite id (negated
    // once its actions ran).
    int32_t value = 0;
};

struct VexFrame {
    std::vector<VexFrameControl> controls;
};

// What timelines need of the display list (built with the display list):
// placing and removing objects of a clip.
class VexTimelineDisplayList {
public:
    virtual ~VexTimelineDisplayList() = default;
    virtual void placeObject(const VexControlPlaceObject2& place, VexCIH* clip) = 0;
    virtual void removeObject(int32_t depth) = 0;
};

// The display state of a frame built without running anything.
class VexPseudoDisplayList {
public:
    struct Entry {
        const VexFrameControl* control = nullptr;  // null: depth emptied
        int32_t frame = 0;
        int32_t depth = 0;
        const VexCharacter* character = nullptr;
        uint32_t flags = 0;
        VexMatrix matrix;
        VexCXForm cxform;
        const VexEventActionSet* clipActions = nullptr;
        float ratio = 0.0f;
    };
    explicit VexPseudoDisplayList(bool belongsToClip = true) : mBelongsToClip(belongsToClip) {}
    bool BelongsToClip() const { return mBelongsToClip; }
    Entry* Find(int32_t depth);
    void Insert(const Entry& entry);
    const std::map<int32_t, Entry>& Entries() const { return mEntries; }

private:
    std::map<int32_t, Entry> mEntries;
    bool mBelongsToClip;
};

class VexMovie {
public:
    VexMovie();
    ~VexMovie();
    VexMovie(const VexMovie&) = delete;
    VexMovie& operator=(const VexMovie&) = delete;

    // Reads and checks the timeline block at `block` (the record's +8).
    bool Parse(VexImageReader& reader, uint32_t block, int32_t characterCount);

    // Decodes the streams in frame and control order; false (with every
    // stream of this timeline released again) when one fails the check.
    bool resolveStreams(VexImageView image, VexImageView constants, int* itemCounter,
                        std::string* error);
    // Makes the label table.
    void resolveLabels();
    void unresolve(int* itemCounter);

    int32_t FrameCount() const { return int32_t(mFrames.size()); }
    const VexFrame* Frame(int32_t frame) const;
    VexFrame* Frame(int32_t frame);
    VexNativeHash* Labels() const { return mLabels; }

    // Entering a frame: init actions first, then places, removes,
    // background colour and sounds. `owner` is the timeline's character.
    void doFrameControls(VexTimelineDisplayList* displayList, VexCIH* clip, int frame,
                         const VexCharacter* owner);
    void DoTemporaryFrameControls(VexPseudoDisplayList* pseudoList, int frame,
                                  const VexCharacter* owner);
    void runFrameActions(VexCIH* clip, int frame);
    void queueFrameActions(VexCIH* clip, int frame);
    // -1 when the label is unknown.
    int labelToFrame(const JXStringC* label) const;

private:
    void FreeLabels();

    std::vector<VexFrame> mFrames;
    VexNativeHash* mLabels = nullptr;
};

// Runs a stream as one entry from outside (prepare, run, clean up).
void VexRunStreamEntry(const unsigned char* block, VexCIH* clip);

// Set once the first background-colour control reached the host.
extern bool gbBackgroundColorSet;
