// The built-in methods of display objects. Objects made by script live at
// their script depth + 16384 in the calling clip's list; wrong argument
// counts answer undefined and change nothing.

#include "ui/vex/VexClipMethods.h"

#include <cmath>
#include <cstring>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexTextFormat.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexVariableLoading.h"

namespace {

using VM = VexActionInterpreter;
// Script depths are shifted by this amount on the way in and shifted back by getDepth, so script
// depth 1 is list depth 16385. The script-facing methods do the shift; Place, Relink and
// _doCloneSprite take depths that are already list depths.
constexpr int32_t kScriptDepth = VexCIH::kScriptDepthBase;

VexValue* Undefined() {
    return gpUndefinedValue;
}

// Index 0 is the first script argument. Callers check argCount before asking for an argument they
// depend on.
VexValue* Arg(int i, int argCount) {
    return VexNativeArgument(i, argCount);
}

// The isCIH tag guards the static_cast, so null and values of another kind come back as null.
// Methods can pass any `self` through here and test the result once.
VexCIH* HolderOf(VexValue* self) {
    return self != nullptr && self->isCIH() ? static_cast<VexCIH*>(self) : nullptr;
}

// Clips and level roots: the holders with a timeline.
VexCharacterSpriteInstBase* SpriteOf(VexCIH* holder) {
    if (holder == nullptr) {
        return nullptr;
    }
    // The kind is checked before the cast, so holders of buttons, shapes or text fields give null.
    // Callers use a non-null result as their test that the object has frames and can take
    // children.
    const int kind = holder->getVtblIndex();
    if (kind != kVexKindSpriteInstance && kind != kVexKindMovieRootInstance) {
        return nullptr;
    }
    return dynamic_cast<VexCharacterSpriteInstBase*>(holder->GetInstance());
}

// Gives null for null, for values that are not holders and for holders of another kind, so
// createTextField can pass it the result of a failed placement.
VexCharacterTextInst* FieldOf(VexValue* self) {
    VexCIH* holder = HolderOf(self);
    return holder != nullptr && holder->getVtblIndex() == kVexKindEditTextInstance
               ? dynamic_cast<VexCharacterTextInst*>(holder->GetInstance())
               : nullptr;
}

// Does nothing on a holder without a timeline, which lets play and stop pass whatever HolderOf
// gives them, null included.
void SetPlaying(VexCIH* clip, bool playing) {
    if (VexCharacterSpriteInstBase* sprite = SpriteOf(clip)) {
        if (playing) {
            sprite->flags |= VexCharacterSpriteInstBase::kPlayingFlag;
        } else {
            sprite->flags &= ~VexCharacterSpriteInstBase::kPlayingFlag;
        }
    }
}

VexCharacterAnimation* MovieOf(VexCIH* holder) {
    const VexCharacterInst* instance = holder != nullptr ? holder->GetInstance() : nullptr;
    return instance != nullptr && instance->character != nullptr ? instance->character->animation
                                                                 : nullptr;
}

// ---------------------------------------------------------------------------
// Frame control.

VexValue* GotoAnd(VexValue* self, int argCount, bool play) {
    VexCIH* clip = HolderOf(self);
    VexCharacterSpriteInstBase* sprite = SpriteOf(clip);
    if (argCount < 1 || sprite == nullptr) {
        return Undefined();
    }
    VexValue* where = Arg(0, argCount);
    int32_t frame = -1;
    if (where->isString()) {
        JXStringC label;
        where->toString(label);
        // Labels belong to the timeline of the clip's character. Without a character or timeline
        // the frame stays -1 and the jump is skipped.
        const VexMovie* timeline =
            sprite->character != nullptr ? sprite->character->timeline.get() : nullptr;
        frame = timeline != nullptr ? timeline->labelToFrame(&label) : -1;
    } else {
        // Scripts count frames from 1, the clip from 0: gotoAndStop(5) jumps to frame 4, while
        // gotoAndStop(0) gives -1 and is ignored. A digit string such as "5" does not come this
        // way; it is tried as a label.
        frame = where->toInteger() - 1;
    }
    if (frame >= 0) {
        // The clip is used again after the jump, so a reference is held across it. The playing
        // flag is set last, so that this call's choice stands over whatever the jump did to the
        // flag.
        VexHoldRef keep(clip);
        clip->jumpToFrame(frame);
        SetPlaying(clip, play);
    }
    return Undefined();
}

VexValue* Method_gotoAndPlay(VexValue* self, int argCount) {
    return GotoAnd(self, argCount, true);
}

VexValue* Method_gotoAndStop(VexValue* self, int argCount) {
    return GotoAnd(self, argCount, false);
}

VexValue* Method_play(VexValue* self, int) {
    SetPlaying(HolderOf(self), true);
    return Undefined();
}

VexValue* Method_stop(VexValue* self, int) {
    SetPlaying(HolderOf(self), false);
    return Undefined();
}

// Shared body of nextFrame and prevFrame: a relative jump from the current frame that also stops
// the clip. From frame 4, nextFrame goes to 5 and prevFrame to 3. As in GotoAnd, the clip is held
// because it is used after the jump.
VexValue* Step(VexValue* self, int32_t delta) {
    VexCIH* clip = HolderOf(self);
    if (VexCharacterSpriteInstBase* sprite = SpriteOf(clip)) {
        VexHoldRef keep(clip);
        clip->jumpToFrame(sprite->currentFrame + delta);
        SetPlaying(clip, false);
    }
    return Undefined();
}

VexValue* Method_nextFrame(VexValue* self, int) {
    return Step(self, 1);
}

VexValue* Method_prevFrame(VexValue* self, int) {
    return Step(self, -1);
}

// ---------------------------------------------------------------------------
// Creating and removing.

// A record made by script in the movie of `parent`'s character.
VexCharacter* SyntheticCharacter(VexCIH* parent, uint32_t kind) {
    auto* character = new VexCharacter();
    character->kind = kind;
    const VexCharacterInst* instance = parent->GetInstance();
    if (instance != nullptr && instance->character != nullptr) {
        character->owner = instance->character->owner;
        character->animation = instance->character->animation;
    }
    return character;
}

// The synthetic edit text of a field made by script: its box, a 12-unit
// size and the movie's first font.
VexCharacter* SyntheticEditText(VexCIH* parent, float width, float height) {
    VexCharacter* character = SyntheticCharacter(parent, kVexCharacterEditText);
    character->bounds = {0.0f, 0.0f, width, height};
    character->fontSize = 12.0f;
    if (const VexCharacterAnimation* movie = character->animation) {
        // A movie without a root counts as having no characters, so the loop is skipped and
        // fontIndex keeps the record's default. Otherwise the lowest-numbered font character wins.
        const int32_t count = movie->Root() != nullptr ? int32_t(movie->CharacterCount()) : 0;
        for (int32_t i = 0; i < count; ++i) {
            const VexCharacter* c = movie->Character(i);
            if (c != nullptr && c->kind == kVexCharacterFont) {
                character->fontIndex = i;
                break;
            }
        }
    }
    return character;
}

// Hands a synthetic record to the instance that now shows it; a record
// the placement did not take is deleted.
void GiveRecord(VexCIH* holder, VexCharacter* character) {
    VexCharacterInst* instance = holder != nullptr ? holder->GetInstance() : nullptr;
    if (instance == nullptr || instance->character != character) {
        delete character;
        return;
    }
    // An earlier owned record is freed before it is replaced. The comparison keeps a record that
    // is already owned from being deleted and then stored again.
    if (instance->ownedCharacter != character) {
        delete instance->ownedCharacter;
        instance->ownedCharacter = character;
    }
}

VexCIH* Place(VexCIH* parent, int32_t depth, const VexCharacter* character, const JXStringC& name,
              VexValue* initObject, const VexMatrix* matrix = nullptr,
              const VexCXForm* cxform = nullptr, const VexEventActionSet* clipActions = nullptr,
              float ratio = 0.0f) {
    // Asking SpriteOf first restricts parents to clips and level roots. A button instance has a
    // display list too, but script cannot place objects into it this way.
    VexDisplayList* list = SpriteOf(parent) != nullptr ? parent->GetDisplayList() : nullptr;
    if (list == nullptr || character == nullptr) {
        return nullptr;
    }
    return list->placeObject(nullptr, depth, character, &name, parent, true, -1, cxform, matrix,
                             clipActions, ratio, initObject);
}

// Needs a library name, a new instance name and a script depth; a fourth argument is the init
// object. The character is looked up before anything is placed, so an unknown name leaves the
// display list untouched.
VexValue* Method_attachMovie(VexValue* self, int argCount) {
    VexCIH* clip = HolderOf(self);
    if (argCount < 3 || SpriteOf(clip) == nullptr) {
        return Undefined();
    }
    JXStringC libraryName;
    JXStringC newName;
    Arg(0, argCount)->toString(libraryName);
    Arg(1, argCount)->toString(newName);
    const int32_t depth = Arg(2, argCount)->toInteger();
    VexValue* initObject = argCount >= 4 ? Arg(3, argCount) : nullptr;
    // Imports are allowed here, but findCharacterInLibrary honours that for the clip itself and
    // not for its ancestors.
    const VexCharacter* character = findCharacterInLibrary(clip, libraryName, true);
    if (character == nullptr) {
        return Undefined();
    }
    VexCIH* made = Place(clip, depth + kScriptDepth, character, newName, initObject);
    if (gpPool != nullptr) {
        gpPool->_tickNewInsts();
    }
    return made != nullptr ? made : Undefined();
}

VexValue* Method_duplicateMovieClip(VexValue* self, int argCount) {
    if (argCount < 2 || HolderOf(self) == nullptr) {
        return Undefined();
    }
    VexValue* initObject = argCount >= 3 ? Arg(2, argCount) : nullptr;
    // The depth is shifted here because _doCloneSprite takes a list depth as it is: duplicating to
    // script depth 2 passes 16386.
    return _doCloneSprite(self, self, self, Arg(0, argCount),
                          Arg(1, argCount)->toInteger() + kScriptDepth, initObject);
}

// Places a fresh sprite record that has no library entry behind it and returns the new clip.
VexValue* Method_createEmptyMovieClip(VexValue* self, int argCount) {
    VexCIH* clip = HolderOf(self);
    if (argCount != 2 || SpriteOf(clip) == nullptr) {
        return Undefined();
    }
    JXStringC name;
    Arg(0, argCount)->toString(name);
    const int32_t depth = Arg(1, argCount)->toInteger();
    VexCharacter* character = SyntheticCharacter(clip, kVexCharacterSprite);
    VexCIH* made = Place(clip, depth + kScriptDepth, character, name, nullptr);
    // Ownership is settled before the kind check below, so the early return can neither leak the
    // record nor leave it without an owner.
    GiveRecord(made, character);
    if (made == nullptr || made->getVtblIndex() != kVexKindSpriteInstance) {
        return Undefined();
    }
    if (auto* sprite = SpriteOf(made)) {
        // _doCloneSprite reads this mark and passes it on to copies of the clip.
        sprite->ownsCharacter = 1;
    }
    return made;
}

// Resets a newly placed field to the script defaults: black text, size 12, no border or
// background, and the box, alignment and font index of its record. It must run after GiveRecord,
// because it reads the record through the instance.
void InitialiseScriptField(VexCIH* holder, VexCharacterTextInst* field, float x, float y) {
    using T = VexCharacterTextInst;
    const VexCharacter* record = field->character;
    field->textFlags =
        (field->textFlags | T::kOwnsCharacterFlag) & ~(T::kBackgroundFlag | T::kBorderFlag);
    field->borderColour = 0xFF000000u;
    field->backgroundColour = 0xFFFFFFFFu;
    field->bounds = record->bounds;
    field->textWidth = 0.0f;
    field->textHeight = 0.0f;
    field->textColour = 0;
    field->fontSize = 12.0f;
    field->alignment = record->alignment;
    field->fontIndex = record->fontIndex;
    // kNewField is 0x4 | 0x2, so the field starts with layout needed and without the
    // kStringCurrent bit.
    field->changes = T::kNewField;
    // The position goes through the holder's properties, not into `bounds`, whose box starts at
    // 0,0 and carries just the width and height.
    holder->setProceduralProperty(0, x, false);
    holder->setProceduralProperty(1, y, false);
}

// Takes exactly name, depth, x, y, width and height. The answer is undefined even when the field
// was made, unlike createEmptyMovieClip, so a script has to look the field up afterwards.
VexValue* Method_createTextField(VexValue* self, int argCount) {
    VexCIH* clip = HolderOf(self);
    if (argCount != 6 || SpriteOf(clip) == nullptr) {
        return Undefined();
    }
    JXStringC name;
    Arg(0, argCount)->toString(name);
    const int32_t depth = Arg(1, argCount)->toInteger();
    const float x = Arg(2, argCount)->toFloat();
    const float y = Arg(3, argCount)->toFloat();
    const float width = Arg(4, argCount)->toFloat();
    const float height = Arg(5, argCount)->toFloat();
    VexCharacter* character = SyntheticEditText(clip, width, height);
    VexCIH* made = Place(clip, depth + kScriptDepth, character, name, nullptr);
    GiveRecord(made, character);
    if (VexCharacterTextInst* field = FieldOf(made)) {
        InitialiseScriptField(made, field, x, y);
    }
    return Undefined();
}

// Also serves removeTextField. The value is first resolved to an object, then taken out through
// its parent's list; a holder without a parent, such as a level root, has no such list and stays.
VexValue* Method_removeMovieClip(VexValue* self, int) {
    VexValue* object = nullptr;
    gVexActionInterpreter.valueToObject(self, nullptr, self, &object);
    VexCIH* holder = HolderOf(object);
    VexCIH* parent = holder != nullptr ? holder->GetParent() : nullptr;
    VexDisplayList* list = parent != nullptr ? parent->GetDisplayList() : nullptr;
    if (list != nullptr) {
        list->removeClonedObject(holder);
    }
    return Undefined();
}

// ---------------------------------------------------------------------------
// Loading.

// The movie name of a URL ending in ".swf" (any case), else false.
bool MovieNameOf(const JXStringC& url, JXStringC& name) {
    const long length = url.GetLength();
    if (length == 0) {
        name = "";
        return true;
    }
    // The length test comes first so that length - 4 cannot be a negative index.
    if (length < 4 || url[length - 4] != '.') {
        return false;
    }
    const char* tail = url.c_str() + length - 3;
    // Setting bit 0x20 turns an ASCII capital into its small letter ('S' 0x53 becomes 's' 0x73),
    // so one comparison covers both cases.
    if ((tail[0] | 0x20) != 's' || (tail[1] | 0x20) != 'w' || (tail[2] | 0x20) != 'f') {
        return false;
    }
    name = url.Left(length - 4);
    return true;
}

VexValue* Method_loadMovie(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    if (argCount < 1 || holder == nullptr || VexRuntimeLinker() == nullptr) {
        return Undefined();
    }
    JXStringC url;
    Arg(0, argCount)->toString(url);
    JXStringC name;
    if (!MovieNameOf(url, name)) {
        return Undefined();
    }
    JXStringC path;
    // The linker is given the target as a path string, not as a holder pointer. A URL without the
    // .swf ending has already returned, so nothing is requested for it.
    VM::getName(holder, path);
    VexRuntimeLinker()->Load(name.c_str(), path.c_str());
    return Undefined();
}

VexValue* Method_unloadMovie(VexValue* self, int) {
    VexCIH* holder = HolderOf(self);
    if (holder != nullptr && VexRuntimeLinker() != nullptr) {
        JXStringC path;
        VM::getName(holder, path);
        VexRuntimeLinker()->Load("", path.c_str());
    }
    return Undefined();
}

VexValue* Method_loadVariables(VexValue* self, int argCount) {
    if (argCount >= 1) {
        JXStringC url;
        Arg(0, argCount)->toString(url);
        VexLoadVariables(self, nullptr, &url);
    }
    return Undefined();
}

// ---------------------------------------------------------------------------
// Depths and masks.

VexValue* Method_getDepth(VexValue* self, int) {
    VexCIH* holder = HolderOf(self);
    // Reverses the script shift: list depth 16389 reads as 5. An object the timeline placed at
    // depth 3 reads as -16381, so negative answers are normal.
    return holder != nullptr ? VexInteger::Create(holder->depth - kScriptDepth) : Undefined();
}

// Moves `holder` to `depth` in `list`, keeping its one list reference.
void Relink(VexDisplayList* list, VexCIH* holder, int32_t depth) {
    list->unlink(holder);
    list->insertAtDepth(depth, holder);
    // Drops the surplus reference, leaving the list with one. The caller must hold a reference of
    // its own during the move, as swapDepths does with VexHoldRef, or the holder could be
    // destroyed on the way.
    holder->Release();
}

// The argument is either a sibling clip or a script depth. A number that names an occupied depth
// swaps with the object there; a free depth just moves the holder. Other types, numeric strings
// included, change nothing.
VexValue* Method_swapDepths(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    VexCIH* parent = holder != nullptr ? holder->GetParent() : nullptr;
    VexDisplayList* list = parent != nullptr ? parent->GetDisplayList() : nullptr;
    if (argCount != 1 || list == nullptr) {
        return Undefined();
    }
    VexValue* target = Arg(0, argCount);
    VexCIH* partner = nullptr;
    int32_t depth = 0;
    if (target->isCIH()) {
        partner = static_cast<VexCIH*>(target);
        // Only a sibling can trade places within this list.
        if (partner->GetParent() != parent) {
            return Undefined();
        }
        depth = partner->depth;
    } else if (target->isInteger() || target->isFloat()) {
        depth = target->toInteger() + kScriptDepth;
        if (depth == holder->depth) {
            return Undefined();
        }
        // `partner` stays null when nothing is found at that depth, which selects the plain move
        // below.
        list->findInst(depth, nullptr, &partner);
    } else {
        return Undefined();
    }
    VexHoldRef keep(holder);
    if (partner != nullptr && partner != holder) {
        VexHoldRef keepPartner(partner);
        // The holder's depth is saved before the first Relink changes it. With the holder at 16385
        // and the partner at 16390, the holder goes to 16390 first, then the partner to the saved
        // 16385. A clip given itself as argument matches neither branch and stays put.
        const int32_t mine = holder->depth;
        Relink(list, holder, partner->depth);
        Relink(list, partner, mine);
    } else if (partner == nullptr) {
        Relink(list, holder, depth);
    }
    return Undefined();
}

VexValue* Method_setMask(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    if (argCount != 1 || holder == nullptr || holder->GetInstance() == nullptr) {
        return Undefined();
    }
    VexValue* maskValue = Arg(0, argCount);
    if (maskValue->isCIH()) {
        auto* mask = static_cast<VexCIH*>(maskValue);
        const int32_t previous = mask->depth;
        mask->depth = holder->depth;
        holder->GetInstance()->clipDepth = previous + 1;
    } else if (maskValue->isUndefined()) {
        // Undefined clears the clip depth back to -1, the value a new instance starts with.
        // Arguments that are neither a clip nor undefined leave the current setting alone.
        holder->GetInstance()->clipDepth = -1;
    }
    return Undefined();
}

// ---------------------------------------------------------------------------
// Geometry.

VexValue* NewFloatObject(const char* const* names, const float* values, int count) {
    VexObject* object = VexCreateObject(8);
    if (object == nullptr) {
        return Undefined();
    }
    for (int i = 0; i < count; ++i) {
        const JXStringC name(names[i]);
        object->GetHash().Set(&name, VexFloat::Create(values[i]));
    }
    return object;
}

VexValue* Method_getBounds(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    if (holder == nullptr || argCount >= 2) {
        return Undefined();
    }
    // Without an argument the box is taken relative to the holder itself. An argument that is not
    // a display object answers undefined instead of falling back to this.
    VexCIH* target = holder;
    if (argCount == 1) {
        target = HolderOf(Arg(0, argCount));
        if (target == nullptr) {
            return Undefined();
        }
    }
    VexRect rect;
    holder->getBoundingRect(rect);
    const float tx = target->matrix.tx;
    const float ty = target->matrix.ty;
    static constexpr const char* kNames[] = {"xMax", "xMin", "yMax", "yMin"};
    // The target's offset is subtracted from each edge: a box from 30 to 80 with a target tx of 10
    // gives xMin 20 and xMax 70. The order must match kNames, where each maximum precedes its
    // minimum.
    const float values[] = {rect.right - tx, rect.left - tx, rect.bottom - ty, rect.top - ty};
    return NewFloatObject(kNames, values, 4);
}

// One argument tests this object's box against another's; two test a point against the box; a
// non-zero third asks the host for a shape test. Unusable input answers 0, not undefined, so
// scripts get a number in each case.
VexValue* Method_hitTest(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    if (holder == nullptr || argCount < 1) {
        return VexInteger::Create(0);
    }
    VexRect mine;
    holder->getBoundingRect(mine);
    if (argCount == 1) {
        VexCIH* other = HolderOf(Arg(0, argCount));
        if (other == nullptr) {
            return VexInteger::Create(0);
        }
        VexRect theirs;
        other->getBoundingRect(theirs);
        // Two boxes overlap when neither lies wholly past the other on either axis. Edges count as
        // part of the box: 0 to 10 and 10 to 20 overlap at 10. The point test below is inclusive
        // in the same way.
        const bool overlap = mine.left <= theirs.right && theirs.left <= mine.right &&
                             mine.top <= theirs.bottom && theirs.top <= mine.bottom;
        return VexInteger::Create(overlap ? 1 : 0);
    }
    const float x = Arg(0, argCount)->toFloat();
    const float y = Arg(1, argCount)->toFloat();
    if (argCount >= 3 && Arg(2, argCount)->toInteger() != 0) {
        // The game's host has no shape test: nothing is hit then.
        return VexInteger::Create(VexHostCall(gVexFuncs.ShapeHitTest, 0, holder, x, y) != 0 ? 1
                                                                                            : 0);
    }
    const bool inside = x >= mine.left && x <= mine.right && y >= mine.top && y <= mine.bottom;
    return VexInteger::Create(inside ? 1 : 0);
}

// Byte counts exist for movie roots; any other holder answers 0.0. The host is asked by the name
// in the movie's file record, and the answer goes back to the script as a float.
VexValue* Bytes(VexValue* self, bool total) {
    VexCIH* holder = HolderOf(self);
    if (holder == nullptr || holder->getVtblIndex() != kVexKindMovieRootInstance) {
        return VexFloat::Create(0.0f);
    }
    const auto* movie = dynamic_cast<const VexCharacterAnimationInst*>(holder->GetInstance());
    const char* name = movie != nullptr && movie->file ? movie->file->name.c_str() : "";
    const int bytes = total ? VexHostCall(gVexFuncs.GetBytesTotal, 0, name, 0)
                            : VexHostCall(gVexFuncs.GetBytesLoaded, 0, name, 0);
    return VexFloat::Create(float(bytes));
}

VexValue* Method_getBytesTotal(VexValue* self, int) {
    return Bytes(self, true);
}

VexValue* Method_getBytesLoaded(VexValue* self, int) {
    return Bytes(self, false);
}

// Converts the point object in place: its x and y members are overwritten and the call itself
// answers undefined. Both members are checked before either is written, so a point with a missing
// or non-numeric member is left unchanged.
VexValue* Method_localToGlobal(VexValue* self, int argCount) {
    VexCIH* holder = HolderOf(self);
    if (holder == nullptr || argCount < 1) {
        return Undefined();
    }
    VexValue* point = Arg(0, argCount);
    VexNativeHash* members = point->GetNativeHashVirtual();
    if (members == nullptr) {
        return Undefined();
    }
    const JXStringC xName("x");
    const JXStringC yName("y");
    VexValue* xValue = members->Lookup(&xName);
    VexValue* yValue = members->Lookup(&yName);
    auto numeric = [](const VexValue* v) {
        return v != nullptr && (v->isFloat() || v->isInteger());
    };
    if (!numeric(xValue) || !numeric(yValue)) {
        return Undefined();
    }
    float x = xValue->toFloat();
    float y = yValue->toFloat();
    // Each matrix maps into its parent's space, so the walk must go from the holder outwards. With
    // scale 2 and tx 5, x = 10 becomes 25; a parent that just shifts by 100 then makes it 125.
    for (const VexCIH* up = holder; up != nullptr; up = up->GetParent()) {
        const VexMatrix& m = up->matrix;
        // Both results are computed from the old x and y before either is replaced, since with
        // rotation or skew each depends on both.
        const float gx = m.tx + m.a * x + m.c * y;
        const float gy = m.ty + m.b * x + m.d * y;
        x = gx;
        y = gy;
    }
    members->Set(&xName, VexFloat::Create(x));
    members->Set(&yName, VexFloat::Create(y));
    return Undefined();
}

// ---------------------------------------------------------------------------
// Text formats.

TextFormat& FormatOf(VexCharacterTextInst* field) {
    if (field->format == nullptr) {
        field->format = new TextFormat();
    }
    return *field->format;
}

// Font, alignment and size as the field shows them.
void FillFromField(TextFormat& format, const VexCharacterTextInst* field) {
    const VexCharacter* record = field->character;
    const VexCharacter* font = nullptr;
    // The index is range-checked against the movie, and the character found must really be a font,
    // before its name is used. Alignment and size come from the field, replacing whatever the
    // format held.
    if (record != nullptr && record->animation != nullptr && record->fontIndex >= 0 &&
        record->fontIndex < record->animation->CharacterCount()) {
        font = record->animation->Character(record->fontIndex);
    }
    format.font = font != nullptr && font->kind == kVexCharacterFont && font->name != nullptr
                      ? font->name
                      : "";
    format.align = field->alignment;
    format.size = field->fontSize;
}

VexValue* Method_getNewTextFormat(VexValue* self, int) {
    VexCharacterTextInst* field = FieldOf(self);
    if (field == nullptr) {
        return Undefined();
    }
    auto* value = new VexTextFormat(FormatOf(field));
    if (value == nullptr) {
        return Undefined();
    }
    TextFormat& format = value->GetFormat();
    // A format without a colour reports the field's own. The value is passed on whole here, while
    // getTextFormat keeps the low 24 bits: 0xFF336699 stays as it is here and reads 0x336699
    // there.
    if (format.colour == TextFormat::kNoColour) {
        format.colour = field->textColour;
    }
    FillFromField(format, field);
    return value;
}

VexValue* Method_getTextFormat(VexValue* self, int argCount) {
    VexCharacterTextInst* field = FieldOf(self);
    if (field == nullptr || argCount >= 3) {
        return Undefined();
    }
    const TextFormat made(gpUndefinedValue, 0.0f, TextFormat::kNoColour, 0, 0, 0,
                          VexBoolean::Create(true), 0, 0, 0);
    auto* value = new VexTextFormat(made);
    if (value == nullptr) {
        return Undefined();
    }
    TextFormat& format = value->GetFormat();
    // The field's format is copied over the neutral one first; the steps after it fill in what the
    // field shows, so they have to follow the copy.
    format.copyTextFormatObj(&FormatOf(field));
    // Marks bold, italic and underline as specified in the result, whether or not the field's
    // format had specified them.
    format.style |=
        TextFormat::kBoldSpecified | TextFormat::kItalicSpecified | TextFormat::kUnderlineSpecified;
    if (format.colour == TextFormat::kNoColour) {
        format.colour = field->textColour & 0xFFFFFFu;
    }
    FillFromField(format, field);
    return value;
}

VexValue* Method_setTextFormat(VexValue* self, int argCount) {
    VexCharacterTextInst* field = FieldOf(self);
    if (field == nullptr || argCount < 1 || argCount >= 4) {
        return Undefined();
    }
    VexValue* argument = Arg(0, argCount);
    // The kind check is what makes the static_cast below valid. Any other argument leaves the
    // field untouched.
    if (!argument->getIsDefined() || argument->getVtblIndex() != kVexKindTextFormat) {
        return Undefined();
    }
    const TextFormat& given = static_cast<VexTextFormat*>(argument)->GetFormat();
    TextFormat& format = FormatOf(field);
    // The union is taken before the copy, because the copy may replace format.style, and is
    // written back after it. Style bits thus add up over calls: 0x1 stored and 0x2 given leave
    // 0x3.
    const uint32_t style = format.style | given.style;
    format.copyTextFormatObj(&given);
    format.style = style;
    if (given.colour != TextFormat::kNoColour) {
        field->MarkChanged(0x10400);
    }
    if (given.size != TextFormat::kNoSize) {
        // Sizes whose whole part is below 1 are raised to 1: 0.5 becomes 1, while 12.5 is kept
        // with its fraction.
        field->fontSize = std::trunc(given.size) < 1.0f ? 1.0f : given.size;
        // This mask and the alignment's contain kNeedsLayout (0x4), the colour's does not.
        // MarkChanged keeps bits already set, so setting size and alignment in one call adds up to
        // 0x30004.
        field->MarkChanged(0x10004);
    }
    if (given.align != TextFormat::kNoAlign) {
        field->alignment = given.align;
        field->MarkChanged(0x20004);
    }
    return Undefined();
}

// The names scripts can call, matched to their functions. A method is reached through
// VexClipMethodNamed, so a new one needs its entry here; the table is not const because its third
// fields start null and the shared-method helpers take the table itself.
VexSharedMethod gMethods[] = {
    {"attachMovie", Method_attachMovie, nullptr},
    {"duplicateMovieClip", Method_duplicateMovieClip, nullptr},
    {"gotoAndPlay", Method_gotoAndPlay, nullptr},
    {"gotoAndStop", Method_gotoAndStop, nullptr},
    {"loadMovie", Method_loadMovie, nullptr},
    {"loadVariables", Method_loadVariables, nullptr},
    {"play", Method_play, nullptr},
    {"prevFrame", Method_prevFrame, nullptr},
    {"removeMovieClip", Method_removeMovieClip, nullptr},
    {"stop", Method_stop, nullptr},
    {"getBytesLoaded", Method_getBytesLoaded, nullptr},
    {"getBytesTotal", Method_getBytesTotal, nullptr},
    {"nextFrame", Method_nextFrame, nullptr},
    {"createTextField", Method_createTextField, nullptr},
    {"getDepth", Method_getDepth, nullptr},
    {"createEmptyMovieClip", Method_createEmptyMovieClip, nullptr},
    {"getBounds", Method_getBounds, nullptr},
    {"hitTest", Method_hitTest, nullptr},
    {"removeTextField", Method_removeMovieClip, nullptr},
    {"swapDepths", Method_swapDepths, nullptr},
    {"unloadMovie", Method_unloadMovie, nullptr},
    {"setMask", Method_setMask, nullptr},
    {"getNewTextFormat", Method_getNewTextFormat, nullptr},
    {"getTextFormat", Method_getTextFormat, nullptr},
    {"setTextFormat", Method_setTextFormat, nullptr},
    {"localToGlobal", Method_localToGlobal, nullptr},
};

// Searches one movie by name without regard to case, exports before imports. The first matching
// name ends the search with whatever character its index gives.
const VexCharacter* FindInMovie(const VexCharacterAnimation* movie, const JXStringC& name,
                                bool allowImports) {
    for (const VexExport& entry : movie->Exports()) {
        if (entry.name != nullptr && name.EqualNoCase(entry.name)) {
            // A class definition's export index is negated once it ran.
            const int32_t index =
                entry.characterIndex < 0 ? -entry.characterIndex : entry.characterIndex;
            return movie->Character(index);
        }
    }
    if (allowImports) {
        for (const VexImport& entry : movie->Imports()) {
            if (entry.characterName != nullptr && name.EqualNoCase(entry.characterName)) {
                return movie->Character(entry.characterIndex);
            }
        }
    }
    return nullptr;
}

}  // namespace

VexNativeFunction* VexClipMethodNamed(const JXStringC* name) {
    return VexSharedMethodNamed(gMethods, name);
}

void VexClipMethodsCleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}

const VexCharacter* findCharacterInLibrary(VexCIH* holder, const JXStringC& name,
                                           bool allowImports) {
    for (VexCIH* up = holder; up != nullptr; up = up->GetParent()) {
        if (const VexCharacterAnimation* movie = MovieOf(up)) {
            if (const VexCharacter* found = FindInMovie(movie, name, allowImports)) {
                return found;
            }
        }
        // Cleared after the first step, so imports count for the starting holder alone; its
        // ancestors are searched by their exports. A nearer movie's match hides one of the same
        // name further up.
        allowImports = false;
    }
    return nullptr;
}

// Copies a display object beside the original, under the same parent, at the given list depth. The
// original needs a parent and a character, so a level root cannot be copied. Returns the new
// holder, or undefined when nothing was placed.
VexValue* _doCloneSprite(VexValue* context, VexValue* context2, VexValue* source, VexValue* name,
                         int32_t depth, VexValue* initObject) {
    VexValue* object = nullptr;
    gVexActionInterpreter.valueToObject(context, context2, source, &object);
    VexCIH* original = HolderOf(object);
    VexCIH* parent = original != nullptr ? original->GetParent() : nullptr;
    const VexCharacterInst* instance = original != nullptr ? original->GetInstance() : nullptr;
    if (parent == nullptr || instance == nullptr || instance->character == nullptr) {
        return Undefined();
    }
    JXStringC text;
    name->toString(text);
    // These classes are siblings, so at most one of the three casts succeeds; the others stay null
    // and select the defaults in the Place call.
    const auto* sprite = dynamic_cast<const VexCharacterSpriteInstBase*>(instance);
    const auto* morph = dynamic_cast<const VexCharacterMorphInst*>(instance);
    const auto* field = dynamic_cast<const VexCharacterTextInst*>(instance);
    // A record made by script belongs to its one instance: the copy gets a
    // record of its own, so neither outlives the other's.
    VexCharacter* record = nullptr;
    const VexCharacter* character = instance->character;
    if (instance->ownedCharacter != nullptr) {
        if (field != nullptr) {
            // The right and bottom edges serve as width and height because a script-made box
            // starts at 0,0. The font index and alignment are then taken from the original,
            // replacing the font that SyntheticEditText picked.
            record = SyntheticEditText(original->GetParent(), character->bounds.right,
                                       character->bounds.bottom);
            record->fontIndex = character->fontIndex;
            record->alignment = character->alignment;
        } else {
            record = SyntheticCharacter(original->GetParent(), character->kind);
        }
        // Taken from the original's record, since SyntheticCharacter filled these in from the
        // parent's character, which may belong to another movie.
        record->owner = character->owner;
        record->animation = character->animation;
        record->multiline = character->multiline;
        record->wordWrap = character->wordWrap;
        character = record;
    }
    // The copy starts with the original's matrix and colour transform, plus clip actions for a
    // clip or the ratio for a morph.
    VexCIH* made = Place(
        parent, depth, character, text, initObject, &original->matrix, &original->colourTransform,
        sprite != nullptr ? sprite->clipActions : nullptr, morph != nullptr ? morph->ratio : 0.0f);
    // Library characters are shared and must not reach GiveRecord, which would delete them or hand
    // them to one instance. `record` is set just for the copy made above.
    if (record != nullptr) {
        GiveRecord(made, record);
    }
    if (made != nullptr && sprite != nullptr && sprite->ownsCharacter != 0) {
        if (auto* copy = SpriteOf(made)) {
            copy->ownsCharacter = 1;
        }
    }
    if (gpPool != nullptr) {
        gpPool->_tickNewInsts();
    }
    return made != nullptr ? made : Undefined();
}
