/*
 * Turns a stored timeline into frames of controls and carries those controls out when a clip
 * enters a frame. Parse reads the image; resolveStreams then decodes the action streams the
 * controls name, and resolveLabels builds the label table. After that, doFrameControls updates the
 * display list, while the frame's scripts are either run at once by runFrameActions or put on the
 * pool's queue by queueFrameActions. DoTemporaryFrameControls records what a frame would show
 * without running its scripts. unresolve undoes both resolve steps but keeps the parsed controls,
 * so the movie can be resolved again.
 */
#include "ui/vex/VexMovie.h"

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/vex_image_reader.h"

bool gbBackgroundColorSet = false;

void VexRunStreamEntry(const unsigned char* block, VexCIH* clip) {
    if (block == nullptr) {
        return;
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    // The state returned here has to reach CleanupAfterExecution once the run is over, so no
    // return may be added between the two calls.
    const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
    vm.runStream(block, clip, -1, clip != nullptr ? clip->getRootAnimation() : nullptr);
    vm.CleanupAfterExecution(saved);
}

// Finding an entry does not mean the depth is occupied: a removal is kept as an entry whose
// control is null, so callers test that as well. The pointer stays valid across later inserts,
// because a map does not move its elements.
VexPseudoDisplayList::Entry* VexPseudoDisplayList::Find(int32_t depth) {
    auto it = mEntries.find(depth);
    return it == mEntries.end() ? nullptr : &it->second;
}

// Replaces whatever the depth held before, so there is one entry per depth and Entries() runs in
// depth order.
void VexPseudoDisplayList::Insert(const Entry& entry) {
    mEntries[entry.depth] = entry;
}

VexMovie::VexMovie() = default;

VexMovie::~VexMovie() {
    FreeLabels();
}

void VexMovie::FreeLabels() {
    if (mLabels != nullptr) {
        // The table's destructor frees its slots without dropping the counts of the values in
        // them, so ClearData has to come first or the frame numbers would leak.
        mLabels->ClearData();
        delete mLabels;
        mLabels = nullptr;
    }
}

// An index outside the timeline gives null, which lets the callers below pass a frame number
// unchecked and simply do nothing.
const VexFrame* VexMovie::Frame(int32_t frame) const {
    return frame >= 0 && frame < FrameCount() ? &mFrames[size_t(frame)] : nullptr;
}

VexFrame* VexMovie::Frame(int32_t frame) {
    return frame >= 0 && frame < FrameCount() ? &mFrames[size_t(frame)] : nullptr;
}

namespace {

// Reads the fixed-size record first and then, through its last offset, the optional set of clip
// actions. On false the place may be partly filled.
bool ParsePlace(VexImageReader& r, uint32_t at, int32_t characterCount,
                VexControlPlaceObject2& place) {
    if (!r.Need(at, kVexPlaceObjectSize, "place-object record")) {
        return false;
    }
    place.flags = r.Word(at + kVexPlaceFlags);
    place.depth = r.Int(at + kVexPlaceDepth);
    place.characterIndex = r.Int(at + kVexPlaceCharacter);
    // -1 is allowed and means that the control names no character, as when it only changes the
    // object already at its depth. Any other index must lie inside the table: with 10 characters,
    // 0 to 9 pass and 10 fails.
    if (place.characterIndex != -1 &&
        (place.characterIndex < 0 || place.characterIndex >= characterCount)) {
        return r.Fail("placed character index outside the character table",
                      at + kVexPlaceCharacter);
    }
    place.matrix = r.Matrix(at + kVexPlaceMatrix);
    place.packedCXForm = r.PackedCXForm(at + kVexPlaceCXForm);
    _convertToCXForm(place.cxform, place.packedCXForm);
    place.ratio = r.Float(at + kVexPlaceRatio);
    place.name = r.Text(at + kVexPlaceName, "instance name");
    place.clipDepth = r.Int(at + kVexPlaceClipDepth);
    const uint32_t set = r.Word(at + kVexPlaceClipActions);
    // An offset of 0 means no clip actions and leaves the pointer null. Ok is tested too, because
    // an offset from a failed read must not be followed.
    if (set != 0 && r.Ok()) {
        if (!r.Need(set, kVexClipActionSetSize, "clip-action set")) {
            return false;
        }
        const int32_t count = r.Int(set);
        const uint32_t records = r.Word(set + 4);
        // The count comes straight from the image, so it is checked before it sizes the vector.
        if (!r.NeedArray(records, count, kVexClipActionSize, "clip actions")) {
            return false;
        }
        place.clipActions = std::make_unique<VexEventActionSet>();
        place.clipActions->actions.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t record = records + uint32_t(i) * kVexClipActionSize;
            VexClipAction& action = place.clipActions->actions[size_t(i)];
            action.events = r.Word(record);
            action.keyCode = r.Word(record + 4);
            // Just the offset is kept here; ResolveRef decodes the stream later.
            action.stream.offset = r.Word(record + 8);
        }
    }
    return r.Ok();
}

bool ResolveRef(VexStreamRef& ref, VexImageView image, VexImageView constants, int* itemCounter,
                std::string* error) {
    std::string why;
    // A failure leaves resolved null, so a later UnresolveRef passes over this reference.
    ref.resolved = VexResolveStream(image, ref.offset, constants, itemCounter, &why);
    if (ref.resolved == nullptr && error != nullptr) {
        *error = "action stream at byte " + std::to_string(ref.offset) + ": " + why;
    }
    return ref.resolved != nullptr;
}

// The sound character at `index` of the movie, when it is one.
void StartSoundOf(const VexCharacterAnimation* animation, int32_t index) {
    const VexCharacter* sound = animation != nullptr ? animation->Character(index) : nullptr;
    if (sound != nullptr && sound->kind == kVexCharacterSound) {
        VexHostCall(gVexFuncs.StartSound, sound->hostHandle, static_cast<const char*>(nullptr));
    }
}

// Clearing the pointer makes a second call harmless: each resolved stream is released once,
// however often unresolve runs.
void UnresolveRef(VexStreamRef& ref, int* itemCounter) {
    if (ref.resolved != nullptr) {
        VexUnresolveStream(ref.resolved, itemCounter);
        ref.resolved = nullptr;
    }
}

}  // namespace

// Follows three levels of offsets: the block holds the frame count and the frame table, each frame
// record holds a control count and a table of 4-byte offsets, and each of those leads to a control
// that begins with its type. A false result can leave some frames filled in and others empty, so
// the movie is not to be used then.
bool VexMovie::Parse(VexImageReader& r, uint32_t block, int32_t characterCount) {
    const int32_t frameCount = r.Int(block);
    const uint32_t frames = r.Word(block + 4);
    if (!r.Ok() || !r.NeedArray(frames, frameCount, kVexFrameRecordSize, "frame table")) {
        return false;
    }
    mFrames.resize(size_t(frameCount));
    for (int32_t f = 0; f < frameCount && r.Ok(); ++f) {
        const uint32_t frame = frames + uint32_t(f) * kVexFrameRecordSize;
        const int32_t controlCount = r.Int(frame);
        const uint32_t controls = r.Word(frame + 4);
        if (!r.NeedArray(controls, controlCount, 4, "control table")) {
            return false;
        }
        std::vector<VexFrameControl>& list = mFrames[size_t(f)].controls;
        list.resize(size_t(controlCount));
        for (int32_t c = 0; c < controlCount && r.Ok(); ++c) {
            VexFrameControl& control = list[size_t(c)];
            control.offset = r.Word(controls + uint32_t(c) * 4);
            // The type is read before the size of the control is checked, because the size depends
            // on the type.
            control.type = r.Word(control.offset);
            if (!r.Ok()) {
                return false;
            }
            // This test has to stay ahead of the next one, which uses the type as an index into
            // kVexControlSizes.
            if (control.type < kVexControlAction || control.type > kVexControlInitAction) {
                return r.Fail("unknown frame-control type " + std::to_string(control.type),
                              control.offset);
            }
            if (!r.Need(control.offset, kVexControlSizes[control.type], "frame control")) {
                return false;
            }
            const uint32_t body = control.offset + kVexControlBody;
            switch (control.type) {
                case kVexControlAction:
                    control.stream.offset = r.Word(body);
                    break;
                case kVexControlFrameLabel:
                    control.label = r.Text(body, "frame label");
                    // resolveLabels makes a key from this text, so a label without any is refused
                    // here. The Ok test keeps an earlier read error from being reported as a
                    // missing label.
                    if (control.label == nullptr && r.Ok()) {
                        return r.Fail("frame label without text", body);
                    }
                    break;
                case kVexControlPlaceObject:
                    if (!ParsePlace(r, body, characterCount, control.place)) {
                        return false;
                    }
                    break;
                case kVexControlStartSound:
                    control.value = r.Int(body);
                    // Unlike a placement, a sound has no use for -1, so every negative index
                    // fails.
                    if (control.value < 0 || control.value >= characterCount) {
                        return r.Fail("sound index outside the character table", body);
                    }
                    break;
                case kVexControlInitAction:
                    control.value = r.Int(body);
                    // The body holds the sprite id; the stream offset has its own place in the
                    // record.
                    control.stream.offset = r.Word(control.offset + kVexInitActionStream);
                    break;
                case kVexControlRemoveObject:
                case kVexControlBackgroundColour:
                    control.value = r.Int(body);
                    break;
                default:
                    break;
            }
        }
    }
    return r.Ok();
}

bool VexMovie::resolveStreams(VexImageView image, VexImageView constants, int* itemCounter,
                              std::string* error) {
    for (VexFrame& frame : mFrames) {
        for (VexFrameControl& control : frame.controls) {
            bool ok = true;
            switch (control.type) {
                case kVexControlAction:
                case kVexControlInitAction:
                    ok = ResolveRef(control.stream, image, constants, itemCounter, error);
                    break;
                case kVexControlPlaceObject:
                    if (control.place.clipActions != nullptr) {
                        for (VexClipAction& action : control.place.clipActions->actions) {
                            // Once one stream has failed, the && skips the remaining actions, so
                            // the error text still describes the first failure.
                            ok = ok &&
                                 ResolveRef(action.stream, image, constants, itemCounter, error);
                        }
                    }
                    break;
                default:
                    break;
            }
            if (!ok) {
                // Releases what was resolved so far. References not reached yet are still null and
                // are skipped.
                unresolve(nullptr);
                return false;
            }
        }
    }
    return true;
}

void VexMovie::resolveLabels() {
    FreeLabels();
    // The table's operator new returns null when the pool has no memory, hence the null test in
    // the loop. Starting from two slots, the table grows as labels arrive.
    mLabels = new VexNativeHash(2);
    for (size_t f = 0; f < mFrames.size(); ++f) {
        for (const VexFrameControl& control : mFrames[f].controls) {
            if (control.type == kVexControlFrameLabel && mLabels != nullptr) {
                const JXStringC label(control.label);
                // A label used twice keeps the later frame, because Set replaces the value: on
                // frames 3 and 7 it leads to 7. Labels that differ just in letter case count as
                // the same.
                mLabels->Set(&label, VexInteger::Create(int32_t(f)));
            }
        }
    }
}

void VexMovie::unresolve(int* itemCounter) {
    for (VexFrame& frame : mFrames) {
        for (VexFrameControl& control : frame.controls) {
            UnresolveRef(control.stream, itemCounter);
            if (control.place.clipActions != nullptr) {
                for (VexClipAction& action : control.place.clipActions->actions) {
                    UnresolveRef(action.stream, itemCounter);
                }
            }
            // Init actions run again when the image is loaded again.
            if (control.type == kVexControlInitAction && control.value < 0) {
                control.value = -control.value;
            }
        }
    }
    // The label table goes with the resolve that made it.
    FreeLabels();
}

void VexMovie::doFrameControls(VexTimelineDisplayList* displayList, VexCIH* clip, int frame,
                               const VexCharacter* owner) {
    VexFrame* entered = Frame(frame);
    if (entered == nullptr) {
        return;
    }
    // Init actions get a pass of their own so that they run before any placement of the frame,
    // wherever they stand in the control list. Afterwards a positive id is negated, 12 becoming
    // -12, so entering the frame again skips it until unresolve restores the sign.
    for (VexFrameControl& control : entered->controls) {
        if (control.type == kVexControlInitAction && control.value >= 0) {
            VexRunStreamEntry(control.stream.Block(), clip);
            control.value = -control.value;
        }
    }
    VexCharacterAnimation* animation = owner != nullptr ? owner->animation : nullptr;
    for (const VexFrameControl& control : entered->controls) {
        switch (control.type) {
            case kVexControlPlaceObject:
                if (animation != nullptr) {
                    // Has to come before placeObject, so that the character's init actions are
                    // dealt with before an instance of it appears. The index may be -1 here.
                    animation->ExecuteInitActions(clip, control.place.characterIndex);
                }
                if (displayList != nullptr) {
                    displayList->placeObject(control.place, clip);
                }
                break;
            case kVexControlRemoveObject:
                if (displayList != nullptr) {
                    displayList->removeObject(control.value);
                }
                break;
            case kVexControlBackgroundColour:
                // The flag is global, so the first colour to arrive wins and later background
                // controls, also those of other movies, are ignored while it stays set.
                if (!gbBackgroundColorSet) {
                    VexHostCall(gVexFuncs.SetBackgroundColour, uint32_t(control.value));
                    gbBackgroundColorSet = true;
                }
                break;
            case kVexControlStartSound:
                StartSoundOf(animation, control.value);
                break;
            default:
                break;
        }
    }
}

// Applies one frame on top of the state already in the list, so a caller builds up a later frame
// by passing the frames in order. For example, frame 0 places character 5 at depth 1, and frame 4
// has a control for depth 1 with character -1 and just the matrix flag: the entry keeps character
// 5 and its colour and takes the new matrix.
void VexMovie::DoTemporaryFrameControls(VexPseudoDisplayList* pseudoList, int frame,
                                        const VexCharacter* owner) {
    const VexFrame* entered = Frame(frame);
    if (entered == nullptr || pseudoList == nullptr) {
        return;
    }
    VexCharacterAnimation* animation = owner != nullptr ? owner->animation : nullptr;
    for (const VexFrameControl& control : entered->controls) {
        switch (control.type) {
            case kVexControlPlaceObject: {
                const VexControlPlaceObject2& place = control.place;
                VexPseudoDisplayList::Entry* entry = pseudoList->Find(place.depth);
                // A change needs a live object. If the depth was emptied or never filled, the
                // control falls through to the other branch and makes a fresh entry, with a null
                // character when the index is -1.
                if (entry != nullptr && entry->control != nullptr && place.characterIndex == -1) {
                    if ((place.flags & kVexPlaceHasMatrix) != 0) {
                        entry->matrix = place.matrix;
                    }
                    if ((place.flags & kVexPlaceHasCXForm) != 0) {
                        entry->cxform = place.cxform;
                    }
                    if ((place.flags & kVexPlaceHasClipActions) != 0) {
                        entry->clipActions = place.clipActions.get();
                    }
                    if ((place.flags & kVexPlaceHasRatio) != 0) {
                        entry->ratio = place.ratio;
                    }
                    // Flags add up, so the entry shows which properties were given by any control
                    // since the placement. Its control and frame remain those of the placement
                    // itself.
                    entry->flags |= place.flags;
                } else {
                    VexPseudoDisplayList::Entry made;
                    // The entry points into this movie's own frames, for the control as well as
                    // the clip actions, so the list must not outlive the movie. Name and clip
                    // depth are not copied; they are reached through the control.
                    made.control = &control;
                    made.frame = frame;
                    made.depth = place.depth;
                    made.character = animation != nullptr && place.characterIndex != -1
                                         ? animation->Character(place.characterIndex)
                                         : nullptr;
                    made.flags = place.flags;
                    made.matrix = place.matrix;
                    made.cxform = place.cxform;
                    made.clipActions = place.clipActions.get();
                    made.ratio = place.ratio;
                    pseudoList->Insert(made);
                }
                break;
            }
            case kVexControlRemoveObject: {
                // The removal is recorded instead of erased, so whoever reads the list can tell an
                // emptied depth from one that no frame touched.
                VexPseudoDisplayList::Entry emptied;
                emptied.depth = control.value;
                emptied.frame = frame;
                pseudoList->Insert(emptied);
                break;
            }
            case kVexControlStartSound:
                // Passing through later frames stays silent: sounds start for frame 0 alone, and
                // just when the list stands for a real clip.
                if (frame == 0 && pseudoList->BelongsToClip()) {
                    StartSoundOf(animation, control.value);
                }
                break;
            default:
                break;
        }
    }
}

void VexMovie::runFrameActions(VexCIH* clip, int frame) {
    const VexFrame* entered = Frame(frame);
    if (entered == nullptr) {
        return;
    }
    for (const VexFrameControl& control : entered->controls) {
        if (control.type == kVexControlAction) {
            // Runs at once and in control order; VexRunStreamEntry ignores a null block.
            VexRunStreamEntry(control.stream.Block(), clip);
        }
    }
}

void VexMovie::queueFrameActions(VexCIH* clip, int frame) {
    const VexFrame* entered = Frame(frame);
    if (entered == nullptr || gpPool == nullptr) {
        return;
    }
    for (const VexFrameControl& control : entered->controls) {
        // The block is tested here because the queue would otherwise be handed a null stream.
        // Nothing runs yet: the streams are appended in control order, and without a pool the
        // frame's scripts are dropped.
        if (control.type == kVexControlAction && control.stream.Block() != nullptr) {
            gpPool->mActionQueue.AddActionBack(control.stream.Block(), clip, gNullInput);
        }
    }
}

int VexMovie::labelToFrame(const JXStringC* label) const {
    if (mLabels == nullptr || label == nullptr) {
        return -1;
    }
    VexValue* value = mLabels->Lookup(label);
    if (value == nullptr || !value->isInteger()) {
        return -1;
    }
    // The number is the zero-based index that Frame takes, so a label on the third frame gives 2.
    return static_cast<VexInteger*>(value)->GetInt();
}
