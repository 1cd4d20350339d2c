/*
 * Keeps the display objects of one clip in a linked list of holders, sorted by ascending depth
 * behind a sentinel. Timeline controls and scripts add objects through placeObject, which lets
 * instantiateCharacter reuse, revive or create the holder, while a timeline seek goes through
 * mergeState, which compares the list with the wanted state and adds, removes or updates.
 * Rendering, bounds, ticking and garbage marking are walks over the same list. A removed holder
 * can stay linked while something still refers to it; it then reads as undefined, and code that
 * handles live objects has to test for that.
 */
#include "ui/vex/VexDisplayList.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexRenderingContext.h"
#include "ui/vex/VexValueVector.h"

namespace {

bool IsTicked(int kind) {
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance ||
           kind == kVexKindButtonInstance;
}

// Null when the holder has no instance or one of another type, so callers test the result. The
// holder itself must not be null.
VexCharacterSpriteInstBase* SpriteInstOf(VexCIH* holder) {
    return dynamic_cast<VexCharacterSpriteInstBase*>(holder->GetInstance());
}

// The value kind a seek expects for a character already on the list;
// kinds that never match are re-created.
int ExpectedKind(const VexCharacter* character) {
    switch (character->kind) {
        case kVexCharacterShape:
            return kVexKindShapeInstance;
        case kVexCharacterEditText:
            return kVexKindEditTextInstance;
        case kVexCharacterSprite:
            return kVexKindSpriteInstance;
        case kVexCharacterButton:
            return kVexKindButtonInstance;
        default:
            return kVexKindNone;
    }
}

// A result of -1 means the object is no mask; zero or more is the highest depth that the mask
// covers.
int32_t ClipDepthOf(const VexCIH* holder) {
    const VexCharacterInst* instance = holder->GetInstance();
    return instance != nullptr ? instance->clipDepth : -1;
}

// Draws one holder with its own colour transform and matrix added to the context. Both are popped
// again in reverse order, so the next object in the list starts from the parent's state.
void DrawCharacterInst(VexCIH* holder, VexRenderingContext& context, VexMaskRenderOperation op) {
    context.pushColourTransform();
    context.appendColourTransform(holder->colourTransform);
    context.pushVertexMatrix();
    if (auto* field = dynamic_cast<VexCharacterTextInst*>(holder->GetInstance())) {
        field->ensureStringAllocated(holder);
    }
    context.appendVertexMatrix(holder->matrix);
    holder->render(context, op);
    context.popVertexMatrix();
    context.popColourTransform();
}

// Queued values are let go only while the interpreter's stack is empty. When a script is in the
// middle of a call, they stay queued for a later flush.
void FlushPendingReleases() {
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetNumValues() != 0 &&
        gVexActionInterpreter.stackCount() == 0) {
        gpValuesToRelease->ReleaseValues();
    }
}

}  // namespace

// Being noexcept, a null result here makes the new expression yield null without running the
// constructor, so code that creates a list has to check for null.
void* VexDisplayList::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexDisplayList::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

// The sentinel is a holder marked undefined that stands before the first object, so inserting and
// unlinking need no special case for an empty list. The list keeps it alive with a GC root and a
// reference. If it cannot be allocated, the list stays unusable and the lookups and walks return
// at their null test.
VexDisplayList::VexDisplayList() {
    mSentinel = new VexCIH(kVexKindDisplayListState);
    if (mSentinel != nullptr) {
        mSentinel->setIsDefined(false);
        mSentinel->incGCRoot();
        mSentinel->AddRef();
        mSentinel->depth = -1;
    }
}

VexDisplayList::~VexDisplayList() {
    // The objects must go first, because clear walks from the sentinel that is destroyed next.
    clear(false);
    if (mSentinel != nullptr) {
        mSentinel->next = nullptr;
        mSentinel->decGCRoot();
        mSentinel->ForceDelete();
        mSentinel = nullptr;
    }
}

// The result can be null, and it can also be a removed holder that is still linked.
VexCIH* VexDisplayList::First() const {
    return mSentinel != nullptr ? mSentinel->next : nullptr;
}

// Returns the holder after which `depth` belongs and puts the match, if there is one, in `found`.
// With objects at depths 1, 3 and 7, asking for 7 returns the holder at 3 and finds the one at 7;
// asking for 5 also returns the one at 3 but finds nothing.
VexCIH* VexDisplayList::findInst(int32_t depth, const JXStringC* name, VexCIH** found) const {
    *found = nullptr;
    if (mSentinel == nullptr) {
        return nullptr;
    }
    // A removed holder with the wanted name takes precedence over the depth, wherever it stands in
    // the list, so that instantiateCharacter can bring it back. Live holders are not matched by
    // name.
    if (name != nullptr && !name->IsEmpty()) {
        for (VexCIH* h = mSentinel->next; h != nullptr; h = h->next) {
            if (h->isUndefined() && h->name == *name) {
                *found = h;
                return h->prev;
            }
        }
    }
    VexCIH* prev = mSentinel;
    while (prev->next != nullptr && prev->next->depth < depth) {
        prev = prev->next;
    }
    if (prev->next != nullptr && prev->next->depth == depth) {
        *found = prev->next;
    }
    return prev;
}

// Takes the list's reference on the holder. `prev` must not be null; for the front of the list it
// is the sentinel. The links of the new holder are set first, while prev->next still names its
// successor.
void VexDisplayList::insert(VexCIH* prev, VexCIH* holder) {
    holder->AddRef();
    holder->prev = prev;
    holder->next = prev->next;
    if (prev->next != nullptr) {
        prev->next->prev = holder;
    }
    prev->next = holder;
}

void VexDisplayList::insertAtDepth(int32_t depth, VexCIH* holder) {
    if (mSentinel == nullptr) {
        return;
    }
    // The search stops before holders of equal depth, so a newcomer goes ahead of them. A later
    // search by depth then meets the new object before a removed one still linked at that depth.
    VexCIH* prev = mSentinel;
    while (prev->next != nullptr && prev->next->depth < depth) {
        prev = prev->next;
    }
    holder->depth = depth;
    insert(prev, holder);
}

// Only the links change; the list's reference is not released here. Clearing both pointers makes a
// second call do nothing.
void VexDisplayList::unlink(VexCIH* holder) {
    if (holder->prev != nullptr) {
        holder->prev->next = holder->next;
    }
    if (holder->next != nullptr) {
        holder->next->prev = holder->prev;
    }
    holder->prev = nullptr;
    holder->next = nullptr;
}

// Gives the holder for a character at a depth, in one of three ways: the live occupant is reused,
// a removed holder of the same name is revived, or a new one is made. `isNew` is true in the last
// two cases, which tells placeObject to run the first-time setup.
VexCIH* VexDisplayList::instantiateCharacter(int32_t depth, const VexCharacter* character,
                                             const JXStringC* name, VexCIH* parent, bool replace,
                                             int32_t clipDepth, bool* isNew) {
    *isNew = false;
    if (character == nullptr || mSentinel == nullptr) {
        return nullptr;
    }
    const int kind = VexHolderKindFor(character->kind);
    // Fonts, sounds, images and movies have no instance: nothing is placed.
    if (kind == 0 || kind == kVexKindMovieRootInstance) {
        return nullptr;
    }
    VexCIH* found = nullptr;
    findInst(depth, name, &found);
    VexCIH* revived = nullptr;
    VexCIH* holder = nullptr;
    // With `replace`, the live occupant leaves first, so the code below makes a fresh instance
    // instead of reusing it.
    if (found != nullptr && replace && !found->isUndefined()) {
        removeObject(found);
        found = nullptr;
    }
    // A removed holder is revived only under the same name, two empty names counting as equal.
    // Otherwise the depth is treated as vacant.
    if (found != nullptr && found->isUndefined()) {
        if (name != nullptr && found->name == *name) {
            revived = found;
        }
        found = nullptr;
    }
    if (found != nullptr) {
        // A reused occupant keeps its instance; only parent, character and clip depth are set anew
        // further down.
        holder = found;
    } else {
        VexCharacterInst* instance = VexCreateCharacterInst(character, 0.0f);
        if (instance == nullptr) {
            return nullptr;
        }
        auto* parentSprite = parent != nullptr ? SpriteInstOf(parent) : nullptr;
        // Records the parent's frame at the time of placing, or -1 without a sprite parent.
        // mergeState compares the holder's copy of this number to tell whether an object belongs
        // to the wanted state.
        instance->placedFrame = parentSprite != nullptr ? parentSprite->currentFrame : -1;
        if (auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(instance)) {
            sprite->currentFrame = -1;
            sprite->flags |= VexCharacterSpriteInstBase::kPlayingFlag |
                             VexCharacterSpriteInstBase::kLoadEventFlag;
        }
        if (revived != nullptr) {
            // The same holder receives a new instance and kind, so references still held to it
            // reach the new object. It must be unlinked before it is inserted again, or its old
            // neighbours would keep pointing to it from the former place.
            holder = revived;
            holder->setIsDefined(true);
            holder->setVtblIndex(kind);
            holder->SetInstance(instance);
            holder->incGCRoot();
            // The list takes its reference back.
            unlink(holder);
            insertAtDepth(depth, holder);
        } else {
            holder = new VexCIH(VexVirtualFunctionTable_Indices(kind), instance, nullptr);
            if (holder == nullptr) {
                // No holder took over the instance, so it has to be freed here.
                delete instance;
                return nullptr;
            }
            insertAtDepth(depth, holder);
        }
        holder->placedFrame = parentSprite != nullptr ? instance->placedFrame : -1;
        *isNew = true;
        if (name != nullptr && !name->IsEmpty()) {
            holder->name = *name;
            VexNativeHash* members = parent != nullptr ? parent->getNativeHash() : nullptr;
            // Makes the object reachable as a member of its parent. A value already under that
            // name for which isCIH is true keeps the name; other values are replaced.
            if (members != nullptr) {
                VexValue* existing = members->Lookup(name);
                if (existing == nullptr || !existing->isCIH(true)) {
                    members->Set(name, holder);
                }
            }
        }
        // Clips and buttons enter the pool's instance list here. Other kinds are added by
        // AddToDisplayList when they come from a seek.
        if (kind == kVexKindSpriteInstance || kind == kVexKindButtonInstance) {
            if (gpPool != nullptr) {
                gpPool->AddNewInstance(holder);
            }
        } else if (auto* field = dynamic_cast<VexCharacterTextInst*>(instance)) {
            // Null strings in the character become empty ones. Both members are filled before
            // SetText runs, and `changes` is assigned after it, so it ends up as exactly
            // kNewField.
            field->text = character->initialText != nullptr ? character->initialText : "";
            field->variable = character->variableName != nullptr ? character->variableName : "";
            field->SetText(parent);
            field->changes = VexCharacterTextInst::kNewField;
        }
    }
    holder->TakeParent(parent);
    if (VexCharacterInst* instance = holder->GetInstance()) {
        instance->character = character;
        instance->clipDepth = clipDepth;
    }
    // A new button enters its first state only now that its parent, character and clip depth are
    // in place.
    if (kind == kVexKindButtonInstance && *isNew) {
        holder->gotoState(1);
    }
    return holder;
}

// Places a new object or, when `existing` is given, updates that one. A null transform or action
// set leaves the present value alone, while the ratio is assigned to a morph each time. For an
// existing holder the depth, character, name and clip depth arguments have no effect.
VexCIH* VexDisplayList::placeObject(VexCIH* existing, int32_t depth, const VexCharacter* character,
                                    const JXStringC* name, VexCIH* parent, bool replace,
                                    int32_t clipDepth, const VexCXForm* cxform,
                                    const VexMatrix* matrix, const VexEventActionSet* clipActions,
                                    float ratio, VexValue* initObject) {
    bool isNew = false;
    VexCIH* holder = existing;
    if (holder == nullptr) {
        holder = instantiateCharacter(depth, character, name, parent, replace, clipDepth, &isNew);
    }
    if (holder == nullptr) {
        return nullptr;
    }
    if (cxform != nullptr) {
        holder->colourTransform = *cxform;
    }
    if (matrix != nullptr) {
        holder->matrix = *matrix;
    }
    // The actions must be stored before _addToSetCaches below, which reads them from the instance.
    if (clipActions != nullptr) {
        if (auto* sprite = SpriteInstOf(holder)) {
            sprite->clipActions = clipActions;
        }
    }
    if (auto* morph = dynamic_cast<VexCharacterMorphInst*>(holder->GetInstance())) {
        morph->ratio = ratio;
    }
    // A reused or moved object stops here, so initialise and construct events, init members and
    // class binding happen only for a new one.
    if (!isNew) {
        return holder;
    }
    _addToSetCaches(holder, true);
    if (holder->getVtblIndex() == kVexKindSpriteInstance) {
        if (initObject != nullptr && initObject->getIsDefined()) {
            if (VexNativeHash* source = initObject->GetNativeHashVirtual()) {
                for (VexHashItem* item = source->GetFirstItem(); item != nullptr;
                     item = source->GetNextItem(item)) {
                    // The prototype links of the init object are not copied, as they would replace
                    // those of the clip.
                    if (item->key == "__proto__" || item->key == "prototype") {
                        continue;
                    }
                    gVexActionInterpreter.setVariable(holder, nullptr, &item->key, item->value, 1,
                                                      1, 0);
                }
            }
        }
        // Runs after the init members are copied, so they are already set when the clip is tied to
        // its class.
        holder->associateInstToClass();
    }
    return holder;
}

// Registers a button or a clip with event actions in the pool's sets, testing Contains first so
// that no holder is entered twice. With `initialise` it also queues the two start events; without
// it, only the flags and sets change.
void _addToSetCaches(VexCIH* holder, bool initialise) {
    if (gpPool == nullptr) {
        return;
    }
    if (holder->getVtblIndex() == kVexKindButtonInstance) {
        if (!gpPool->mButtonSet.Contains(holder)) {
            gpPool->mButtonSet.Add(holder);
        }
        return;
    }
    auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(holder->GetInstance());
    if (sprite == nullptr || sprite->clipActions == nullptr) {
        return;
    }
    bool mouseOrKey = false;
    for (const VexClipAction& action : sprite->clipActions->actions) {
        if ((action.events & kVexHandlerEvents) != 0) {
            // Event bits live in the sprite's flags shifted up by eight, which leaves the low
            // eight bits alone: event bit 1 becomes flag 0x100.
            sprite->flags |= (action.events << 8);
        }
        mouseOrKey = mouseOrKey || (action.events & kVexMouseAndKeyEvents) != 0;
    }
    // Only clips with a mouse or key action join this set; actions for other events just leave
    // their flag bits.
    if (mouseOrKey && !gpPool->mClipEventSet.Contains(holder)) {
        gpPool->mClipEventSet.Add(holder);
    }
    if (initialise) {
        // The two bits are raised only while their events are queued and are then cleared. The
        // instance is fetched again for the clearing, in case queueing changed what the holder
        // contains.
        constexpr uint32_t kOnce = (kVexEventInitialize | kVexEventConstruct) << 8;
        sprite->flags |= kOnce;
        holder->queueClipEvents(kVexEventInitialize, gNullInput, true);
        holder->queueClipEvents(kVexEventConstruct, gNullInput, true);
        if (auto* still = dynamic_cast<VexCharacterSpriteInstBase*>(holder->GetInstance())) {
            still->flags &= ~kOnce;
        }
    }
}

// Carries out one timeline control. The parent's movie supplies the character table, and without
// it placeNew gets no character and places nothing. A flag that is not set turns its value into
// null, which later means no change.
void VexDisplayList::placeObject(const VexControlPlaceObject2& place, VexCIH* parent) {
    const VexCharacterSpriteInstBase* owner = parent != nullptr ? SpriteInstOf(parent) : nullptr;
    VexCharacterAnimation* movie =
        owner != nullptr && owner->character != nullptr ? owner->character->animation : nullptr;
    const JXStringC name((place.flags & kVexPlaceHasName) != 0 && place.name != nullptr ? place.name
                                                                                        : "");
    const VexCXForm* cxform = (place.flags & kVexPlaceHasCXForm) != 0 ? &place.cxform : nullptr;
    const VexMatrix* matrix = (place.flags & kVexPlaceHasMatrix) != 0 ? &place.matrix : nullptr;
    const VexEventActionSet* actions =
        (place.flags & kVexPlaceHasClipActions) != 0 ? place.clipActions.get() : nullptr;
    // Only a control that says so makes a mask.
    const int32_t clipDepth = (place.flags & kVexPlaceHasClipDepth) != 0 ? place.clipDepth : -1;
    auto placeNew = [&] {
        const VexCharacter* character =
            movie != nullptr ? movie->Character(place.characterIndex) : nullptr;
        placeObject(nullptr, place.depth, character, &name, parent, false, clipDepth, cxform,
                    matrix, actions, place.ratio, nullptr);
    };
    if ((place.flags & kVexPlaceHasCharacter) != 0) {
        placeNew();
        return;
    }
    // A control that neither names a character nor moves one has no effect.
    if ((place.flags & kVexPlaceMove) == 0) {
        return;
    }
    VexCIH* found = nullptr;
    findInst(place.depth, nullptr, &found);
    if (found == nullptr) {
        placeNew();
    } else if (!found->IsScriptControlled()) {
        // An object that a script has taken over no longer follows the timeline's moves.
        placeObject(found, place.depth, nullptr, nullptr, parent, false, -1, cxform, matrix,
                    actions, place.ratio, nullptr);
    }
}

// Rebuilds an object for a seek. Name and clip depth come from the control that placed it, while
// the transforms, actions and ratio come from the entry and its own flags. A live object at that
// depth is replaced.
VexCIH* VexDisplayList::placeFromPseudo(const VexPseudoDisplayList::Entry& entry, VexCIH* parent) {
    const VexControlPlaceObject2* place =
        entry.control != nullptr ? &entry.control->place : nullptr;
    const JXStringC name(place != nullptr && (place->flags & kVexPlaceHasName) != 0 &&
                                 place->name != nullptr
                             ? place->name
                             : "");
    // The low 16 bits are read as a signed number, so 0xFFFF gives -1 and makes no mask.
    const int32_t clipDepth = place != nullptr && (place->flags & kVexPlaceHasClipDepth) != 0
                                  ? int32_t(int16_t(place->clipDepth & 0xFFFF))
                                  : -1;
    VexCIH* holder =
        placeObject(nullptr, entry.depth, entry.character, &name, parent, true, clipDepth,
                    (entry.flags & kVexPlaceHasCXForm) != 0 ? &entry.cxform : nullptr,
                    (entry.flags & kVexPlaceHasMatrix) != 0 ? &entry.matrix : nullptr,
                    (entry.flags & kVexPlaceHasClipActions) != 0 ? entry.clipActions : nullptr,
                    entry.ratio, nullptr);
    if (holder != nullptr) {
        // Overrides the parent's current frame stored during creation. An object placed on frame 5
        // must carry 5 even when the seek goes to frame 20, or the next mergeState would take it
        // for a different placement.
        holder->placedFrame = entry.frame;
    }
    return holder;
}

void VexDisplayList::removeObject(VexCIH* holder) {
    if (holder == nullptr || holder->isUndefined()) {
        return;
    }
    VexCIH* parent = holder->GetParent();
    if (parent != nullptr && !holder->name.IsEmpty()) {
        VexNativeHash* members = parent->getNativeHash();
        // The parent's member is cleared only if it still refers to this holder; another value
        // stored under the name since then stays.
        if (members != nullptr && members->Lookup(&holder->name) == holder) {
            members->Unset(&holder->name);
        }
    }
    holder->Remove();
}

void VexDisplayList::removeObject(int32_t depth) {
    VexCIH* found = nullptr;
    findInst(depth, nullptr, &found);
    if (found != nullptr) {
        removeObject(found);
    }
}

// Goes by depth, so it acts on the first holder that this list has at the depth of `holder`.
void VexDisplayList::removeClonedObject(VexCIH* holder) {
    if (holder != nullptr) {
        removeObject(holder->depth);
    }
}

void VexDisplayList::clear(bool unload) {
    if (mSentinel == nullptr) {
        return;
    }
    VexCIH* holder = mSentinel->next;
    while (holder != nullptr) {
        // The successor is read first, since unlinking clears `next`. The extra reference keeps
        // the holder valid through removal, clearing and the flush, until the Release at the end
        // of the step.
        VexCIH* following = holder->next;
        holder->AddRef();
        if (holder->isUndefined()) {
            // A removed holder still referenced: the list holds no
            // reference on it; it only leaves the list.
            unlink(holder);
        } else {
            removeObject(holder);
        }
        if (unload) {
            holder->decGCRoot();
            holder->ClearCIH(true);
        }
        FlushPendingReleases();
        holder->Release();
        holder = following;
    }
}

// Draws from the lowest depth up. A mask is drawn once to begin (1) and again to end (-1): one at
// depth 2 with clip depth 5 covers objects at depths 3 to 5 and is ended before an object at depth
// 6 is drawn.
void VexDisplayList::render(VexRenderingContext& context, VexMaskRenderOperation maskOp) {
    if (mSentinel == nullptr) {
        return;
    }
    // Active masks by descending clip depth.
    VexCIH* masks[kMaxMasks];
    int maskCount = 0;
    auto endMask = [&](VexCIH* mask) {
        DrawCharacterInst(mask, context, VexMaskRenderOperation(-1));
    };
    for (VexCIH* h = mSentinel->next; h != nullptr; h = h->next) {
        if (h->isUndefined() || h->getVtblIndex() == kVexKindLoadingMovieInstance) {
            continue;
        }
        const int32_t clipDepth = ClipDepthOf(h);
        if (clipDepth >= 0) {
            if (maskCount == kMaxMasks) {
                // No room to end it later: it draws as an ordinary object.
                DrawCharacterInst(h, context, maskOp);
                continue;
            }
            // Keeps the masks sorted so that the one ending soonest is last. With clip depths 9
            // and 5 active, a new 7 goes to index 1 and the 5 moves to index 2.
            int at = 0;
            while (at < maskCount && ClipDepthOf(masks[at]) >= clipDepth) {
                ++at;
            }
            for (int i = maskCount; i > at; --i) {
                masks[i] = masks[i - 1];
            }
            masks[at] = h;
            ++maskCount;
            DrawCharacterInst(h, context, VexMaskRenderOperation(1));
            continue;
        }
        // Because of that order, only the tail needs testing before an ordinary object is drawn.
        while (maskCount > 0 && ClipDepthOf(masks[maskCount - 1]) < h->depth) {
            endMask(masks[--maskCount]);
        }
        DrawCharacterInst(h, context, maskOp);
    }
    // Masks that reach beyond the last object are still open and have to be ended here, so that
    // each begun mask is also closed.
    for (int i = 0; i < maskCount; ++i) {
        endMask(masks[i]);
    }
}

// Hands the same rectangle to each visible object in turn and does not reset it. Masks are left
// out, so their shapes do not add to the bounds.
void VexDisplayList::_getBoundingRect(VexRenderingContext& context, VexRect& rect) {
    if (mSentinel == nullptr) {
        return;
    }
    for (VexCIH* h = mSentinel->next; h != nullptr; h = h->next) {
        if (h->isUndefined() || h->getVtblIndex() == kVexKindLoadingMovieInstance ||
            ClipDepthOf(h) >= 0) {
            continue;
        }
        h->_getBoundingRect(context, rect);
    }
}

void VexDisplayList::tick() {
    if (mSentinel == nullptr) {
        return;
    }
    VexCIH* h = mSentinel->next;
    while (h != nullptr) {
        // A tick may run script that removes this object, so a reference is held until its
        // successor is known.
        h->AddRef();
        if (!h->isUndefined() && IsTicked(h->getVtblIndex())) {
            h->tick();
        }
        // The successor is read after the tick, so an object that the tick placed directly after
        // this one is ticked in the same pass. It gets its own reference before the current holder
        // is released, in case that release would free it too.
        VexCIH* following = h->next;
        if (following != nullptr) {
            following->AddRef();
        }
        h->Release();
        if (following != nullptr) {
            following->Release();
        }
        h = following;
    }
}

// Text fields drop their strings, and other objects that have a display list pass the call down,
// so the whole tree below this list is covered.
void VexDisplayList::deallocAssetStringRecursive() {
    if (mSentinel == nullptr) {
        return;
    }
    for (VexCIH* h = mSentinel->next; h != nullptr; h = h->next) {
        if (auto* field = dynamic_cast<VexCharacterTextInst*>(h->GetInstance())) {
            field->deallocAssetString();
        } else if (VexDisplayList* list = h->GetDisplayList()) {
            list->deallocAssetStringRecursive();
        }
    }
}

// Starts at the sentinel itself, unlike the other walks, and skips no removed holder, so that
// whatever is linked gets marked.
void VexDisplayList::RegisterReferences(VexGCMarker& marker) {
    for (VexCIH* h = mSentinel; h != nullptr; h = h->next) {
        marker.Visit(h);
    }
}

// Creates the object that a seek found missing and binds its name.
void VexDisplayList::AddToDisplayList(VexNativeHash* members,
                                      const VexPseudoDisplayList::Entry& entry, VexCIH* owner) {
    const auto* sprite = owner != nullptr ? SpriteInstOf(owner) : nullptr;
    VexCharacterAnimation* movie =
        sprite != nullptr && sprite->character != nullptr ? sprite->character->animation : nullptr;
    if (movie != nullptr && entry.control != nullptr) {
        // The character's init actions run before the placement, so what they set up is there when
        // placeObject ties the clip to its class.
        movie->ExecuteInitActions(owner, entry.control->place.characterIndex);
    }
    VexCIH* holder = placeFromPseudo(entry, owner);
    if (holder == nullptr) {
        return;
    }
    if (members != nullptr && !holder->name.IsEmpty()) {
        // Here the new holder takes the name even from another display object, whereas
        // instantiateCharacter would have left that one in place.
        members->Set(&holder->name, holder);
    }
    if (gpPool != nullptr && holder->getVtblIndex() != kVexKindSpriteInstance &&
        holder->getVtblIndex() != kVexKindButtonInstance) {
        // Clips and buttons joined the list when they were made.
        gpPool->AddNewInstance(holder);
    }
}

// An entry with a character means a different object, so the old one is removed and a new one
// made. Without a character only the transforms given by the entry are applied, and only if no
// script controls the object.
void VexDisplayList::ReplaceDisplyListItem(VexNativeHash* members, VexCIH* holder,
                                           const VexPseudoDisplayList::Entry& entry,
                                           VexCIH* owner) {
    if (entry.character != nullptr) {
        removeObject(holder);
        AddToDisplayList(members, entry, owner);
        return;
    }
    if (!holder->IsScriptControlled()) {
        if ((entry.flags & kVexPlaceHasCXForm) != 0) {
            holder->colourTransform = entry.cxform;
        }
        if ((entry.flags & kVexPlaceHasMatrix) != 0) {
            holder->matrix = entry.matrix;
        }
    }
}

// Brings the list to the wanted state by walking objects and entries together, both in ascending
// depth. With objects at 1 and 4 and entries at 2 and 4, object 1 is removed unless `keepUnlisted`
// is set, entry 2 is added when the walk meets object 4, and object 4 is then compared with its
// own entry.
void VexDisplayList::mergeState(const VexPseudoDisplayList& pseudo, VexNativeHash* members,
                                bool keepUnlisted, VexCIH* owner) {
    if (mSentinel == nullptr) {
        return;
    }
    const auto& entries = pseudo.Entries();
    auto p = entries.begin();
    // Places the entries below a depth and advances the shared position `p`. An entry without a
    // control stands for an empty depth and is passed over.
    auto addBelow = [&](int32_t depth) {
        while (p != entries.end() && p->first < depth) {
            if (p->second.control != nullptr) {
                AddToDisplayList(members, p->second, owner);
            }
            ++p;
        }
    };
    VexCIH* o = mSentinel->next;
    while (o != nullptr) {
        // Read up front, because the object may leave the list below.
        VexCIH* following = o->next;
        if (o->isUndefined()) {
            o = following;
            continue;
        }
        // Objects from this depth up belong to scripts and are not touched. As the list is sorted,
        // the rest are at or above it too, and the walk can stop.
        if (o->depth >= VexCIH::kScriptDepthBase) {
            addBelow(o->depth);
            break;
        }
        if (p == entries.end() || p->first != o->depth) {
            // The depths below this object are filled first. `p` then stands at or beyond its
            // depth, so the repeated step cannot come back here.
            if (p != entries.end() && p->first < o->depth) {
                addBelow(o->depth);
                // The walk resumes at the same object.
                continue;
            }
            if (!keepUnlisted && !o->isUndefined()) {
                removeObject(o);
            }
            o = following;
            continue;
        }
        const VexPseudoDisplayList::Entry& entry = p->second;
        const auto* sprite = SpriteInstOf(o);
        // A level root is never re-created on a seek, since instantiateCharacter makes no holder
        // of that kind; at most its transforms change.
        const bool levelRoot = o->getVtblIndex() == kVexKindMovieRootInstance;
        if (sprite != nullptr && sprite->ownsCharacter != 0) {
            // An empty clip made by script stays as it is.
        } else if (entry.control == nullptr) {
            // The timeline leaves this depth empty at the wanted frame.
            removeObject(o);
        } else if (entry.frame != o->placedFrame && !levelRoot) {
            ReplaceDisplyListItem(members, o, entry, owner);
        } else if (entry.character != nullptr) {
            const VexCharacterInst* instance = o->GetInstance();
            // Same kind, character and placing frame mean that the object survives the seek with
            // its state, and only its transforms are brought up to date.
            const bool same = ExpectedKind(entry.character) == o->getVtblIndex() &&
                              instance != nullptr && instance->character == entry.character &&
                              entry.frame == o->placedFrame;
            if (same || levelRoot) {
                if (!o->IsScriptControlled()) {
                    // A missing colour transform resets the object to the identity, while a
                    // missing matrix leaves the present one.
                    o->colourTransform = (entry.flags & kVexPlaceHasCXForm) != 0
                                             ? entry.cxform
                                             : VexIdentityCXForm();
                    if ((entry.flags & kVexPlaceHasMatrix) != 0) {
                        o->matrix = entry.matrix;
                    }
                }
            } else {
                ReplaceDisplyListItem(members, o, entry, owner);
            }
        } else if (!o->IsScriptControlled()) {
            // The entry names no character, so it only moves or recolours the object that is
            // there.
            if ((entry.flags & kVexPlaceHasCXForm) != 0) {
                o->colourTransform = entry.cxform;
            }
            if ((entry.flags & kVexPlaceHasMatrix) != 0) {
                o->matrix = entry.matrix;
            }
        }
        ++p;
        o = following;
    }
    // Also runs after the stop at a script object, so entries above that depth are still placed.
    addBelow(INT32_MAX);
    // The last entry at INT32_MAX itself.
    while (p != entries.end()) {
        if (p->second.control != nullptr) {
            AddToDisplayList(members, p->second, owner);
        }
        ++p;
    }
}
