#include "ui/vex/VexCIH.h"

#include <cmath>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRenderingContext.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexValueVector.h"

namespace {

// The handler name of each clip event bit, in the order the first match
// of a mask is taken.
struct ClipEventRow {
    uint32_t bit;
    const char* handler;
};
constexpr ClipEventRow kClipEvents[] = {
    {0x2, "onEnterFrame"},     {0x400, "onPress"},
    {0x800, "onRelease"},      {0x1000, "onReleaseOutside"},
    {0x10, "onMouseDown"},     {0x20, "onMouseUp"},
    {0x8, "onMouseMove"},      {0x80, "onKeyUp"},
    {0x40, "onKeyDown"},       {0x1, "onLoad"},
    {0x4, "onUnload"},         {0x100, "onData"},
    {0x2000, "onRollOver"},    {0x4000, "onRollOut"},
    {0x8000, "onDragOver"},    {0x10000, "onDragOut"},
    {0x80000, "onMouseWheel"},
};

// The clamp of a width or height written by script: a percentage in one
// branch, a factor in the other.
constexpr float kMinimumScale = 1.1322573f;

bool IsClipKind(int kind) {
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance;
}

VexCharacterSpriteInstBase* SpriteOf(VexCIH* holder) {
    return IsClipKind(holder->getVtblIndex())
               ? dynamic_cast<VexCharacterSpriteInstBase*>(holder->GetInstance())
               : nullptr;
}

VexMovie* TimelineOf(const VexCharacterSpriteInstBase* sprite) {
    return sprite != nullptr && sprite->character != nullptr ? sprite->character->timeline.get()
                                                             : nullptr;
}

// Keeps a holder alive across work that may remove it.
using HoldRef = VexHoldRef;

}  // namespace

bool gbGarbageCollectThisFrame = false;

VexCIH::VexCIH(VexVirtualFunctionTable_Indices kind) : VexValueGC(kind, CIHOnly{}) {}

VexCIH::VexCIH(VexVirtualFunctionTable_Indices kind, VexCharacterInst* instance, VexCIH* parent)
    : VexValueGC(kind, CIHOnly{}) {
    TakeParent(parent);
    incGCRoot();
    mInstance = instance;
}

VexCIH::~VexCIH() {
    // ForceDelete ran PreDestroy and DestroyGCPointers already.
    if (GetRemovalState() != kZombie) {
        if (prev != nullptr) {
            prev->next = next;
        }
        if (next != nullptr) {
            next->prev = prev;
        }
    }
    delete mInstance;
    mInstance = nullptr;
    if (mParentCounted) {
        VexDropCounted(mParent);
    }
}

void VexCIH::SetInstance(VexCharacterInst* instance) {
    if (instance == mInstance) {
        return;
    }
    VexCharacterInst* old = mInstance;
    mInstance = instance;
    if (old != nullptr) {
        ++mInstanceGeneration;
        old->PreDestroy();
        delete old;
    }
}

VexDisplayList* VexCIH::GetDisplayList() const {
    if (auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(mInstance)) {
        return sprite->displayList;
    }
    if (auto* button = dynamic_cast<VexCharacterButtonInst*>(mInstance)) {
        return button->displayList;
    }
    return nullptr;
}

void VexCIH::SetParent(VexCIH* parent) {
    if (mParentCounted) {
        VexDropCounted(mParent);
        mParentCounted = false;
    }
    mParent = parent;
}

void VexCIH::TakeParent(VexCIH* parent) {
    if (mParentCounted) {
        VexAssignCounted(mParent, parent);
    } else {
        mParent = nullptr;
        VexAssignCounted(mParent, parent);
    }
    mParentCounted = true;
}

VexCIH* VexCIH::getRootAnimation() {
    VexCIH* clip = this;
    for (int step = 0; step < (1 << 16); ++step) {
        const int kind = clip->getVtblIndex();
        if (kind == kVexKindMovieRootInstance || kind == kVexKindLoadingMovieInstance ||
            clip->GetParent() == nullptr) {
            return clip;
        }
        clip = clip->GetParent();
    }
    return clip;
}

void VexCIH::decZombieCount() {
    if (mZombieCount <= 0) {
        return;
    }
    --mZombieCount;
    if (mZombieCount == 0) {
        VexUpdateZombieVector(false);
    }
}

VexNativeHash* VexCIH::getNativeHash() const {
    if (mInstanceTable != nullptr) {
        return mInstanceTable;
    }
    if (getVtblIndex() == kVexKindLoadingMovieInstance || mInstance == nullptr) {
        return nullptr;
    }
    return mInstance->members;
}

void VexCIH::setHasClass(int hasClass) {
    mHolderFlags = hasClass != 0 ? (mHolderFlags | kHasClassFlag) : (mHolderFlags & ~kHasClassFlag);
}

void VexCIH::CountedRelease() {
    // A zombie keeps its last reference: the sweep deletes it.
    if (GetRemovalState() == kZombie && getRefCount() == 1) {
        return;
    }
    ReleasePlain();
}

void VexCIH::PreDestroy() {
    if (mInstance != nullptr) {
        mInstance->PreDestroy();
    }
}

void VexCIH::DestroyGCPointers() {
    if (mInstance != nullptr) {
        mInstance->DestroyGCPointers();
    }
    if (mParentCounted) {
        VexDropCounted(mParent);
    }
}

void VexCIH::RegisterReferences(VexGCMarker& marker) {
    marker.Visit(mParent);
    if (VexNativeHash* table = getNativeHash()) {
        table->RegisterReferences(marker);
    }
    if (VexDisplayList* list = GetDisplayList()) {
        list->RegisterReferences(marker);
    }
}

// ---------------------------------------------------------------------------
// Numeric properties.

float VexCIH::GetVectorLength(const VexMatrix& m) {
    if (m.b == 0.0f && m.c == 0.0f) {
        return m.a;
    }
    return std::sqrt(m.a * m.a + m.b * m.b);
}

float VexCIH::GetCosAngle(const VexMatrix& m) {
    if (m.b == 0.0f && m.c == 0.0f) {
        return 1.0f;
    }
    const float length = GetVectorLength(m);
    return length != 0.0f ? m.a / length : 1.0f;
}

float VexCIH::GetProceduralProperty(int index) {
    const VexMatrix& m = matrix;
    const bool axisAligned = m.b == 0.0f && m.c == 0.0f;
    switch (index) {
        case 0:
            return m.tx;
        case 1:
            return m.ty;
        case 2:
        case 3: {
            const float scale = index == 2 ? m.a : m.d;
            if (axisAligned) {
                return 100.0f * scale;
            }
            const float cosAngle = GetCosAngle(m);
            return cosAngle != 0.0f ? 100.0f * scale / cosAngle : 100.0f * GetVectorLength(m);
        }
        case 4:
        case 5: {
            VexRect box;
            getBoundingRect(box);
            const float size = index == 4 ? box.right - box.left : box.bottom - box.top;
            return size > 0.0f ? size : 0.0f;
        }
        case 6: {
            if (hasScriptRotation) {
                return scriptRotation;
            }
            if (axisAligned) {
                return 0.0f;
            }
            float cosAngle = GetCosAngle(m);
            cosAngle = cosAngle > 1.0f ? 1.0f : (cosAngle < -1.0f ? -1.0f : cosAngle);
            const float degrees = 57.29578f * std::acos(cosAngle);
            return m.b < 0.0f ? -degrees : degrees;
        }
        case 7:
            return 100.0f * colourTransform.multiplier[0];
        case 8:
        case 9:
        case 10:
            return 255.0f * colourTransform.term[index - 7];
        case 11:
            return (mHolderFlags & kVisibleFlag) != 0 ? 1.0f : 0.0f;
        default:
            return -1.0f;
    }
}

void VexCIH::SetScriptControl(bool fromScript) {
    mHolderFlags = fromScript ? (mHolderFlags | kScriptControlledFlag)
                              : (mHolderFlags & ~kScriptControlledFlag);
}

void VexCIH::SetXScale(float percent) {
    const float s = percent / 100.0f;
    VexMatrix& m = matrix;
    if (m.b == 0.0f && m.c == 0.0f) {
        m.a = s;
        return;
    }
    const float length = GetVectorLength(m);
    if (length == 0.0f) {
        return;
    }
    m.a = s * m.a / length;
    m.b = s * m.b / length;
}

void VexCIH::SetYScale(float percent) {
    const float s = percent / 100.0f;
    VexMatrix& m = matrix;
    if (m.b == 0.0f && m.c == 0.0f) {
        m.d = s;
        return;
    }
    const float length = GetVectorLength(m);
    if (length == 0.0f) {
        return;
    }
    // The y axis keeps its angle to the x axis.
    const float a = m.a;
    const float b = m.b;
    m.d = s * a / length;
    m.c = -s * b / length;
}

void VexCIH::SetWidthOrHeight(bool width, float value) {
    if (value < 0.0f) {
        return;
    }
    if (value == 0.0f) {
        value = 0.0001f;
    }
    VexRect box;
    getBoundingRect(box);
    const float current = width ? box.right - box.left : box.bottom - box.top;
    if (!(current > 0.0f)) {
        return;
    }
    VexMatrix& m = matrix;
    if (m.b == 0.0f && m.c == 0.0f) {
        float ratio = value / current;
        ratio = ratio > 0.0001f ? ratio : 0.0001f;
        float percent = 100.0f * (width ? m.a : m.d) * ratio;
        percent = percent > kMinimumScale ? percent : kMinimumScale;
        if (width) {
            SetXScale(percent);
        } else {
            SetYScale(percent);
        }
        return;
    }
    const float length = GetVectorLength(m);
    if (length == 0.0f) {
        return;
    }
    const float cosAngle = m.a / length;
    const float grow = (value - current) / current;
    if (width) {
        float scale = length + grow;
        scale = scale > kMinimumScale ? scale : kMinimumScale;
        m.a = scale * cosAngle;
        m.b = scale * m.b / length;
    } else {
        float scale = (cosAngle != 0.0f ? m.d / cosAngle : m.d) + grow;
        scale = scale > kMinimumScale ? scale : kMinimumScale;
        m.d = scale * cosAngle;
        m.c = -scale * m.b / length;
    }
}

void VexCIH::setProceduralProperty(int index, float value, bool fromScript) {
    if (index >= 0 && index <= 7) {
        SetScriptControl(fromScript);
    }
    switch (index) {
        case 0:
            matrix.tx = value;
            break;
        case 1:
            matrix.ty = value;
            break;
        case 2:
            SetXScale(value);
            break;
        case 3:
            SetYScale(value);
            break;
        case 4:
        case 5:
            SetWidthOrHeight(index == 4, value);
            break;
        case 6: {
            float degrees = value;
            if (degrees > 180.0f || degrees < -180.0f) {
                degrees = std::fmod(degrees, 360.0f);
                if (degrees > 180.0f) {
                    degrees -= 360.0f;
                }
            }
            hasScriptRotation = true;
            scriptRotation = degrees;
            const float r = degrees * 0.0174532905f;
            const float cosAngle = GetCosAngle(matrix);
            const float sx = cosAngle != 0.0f ? matrix.a / cosAngle : 0.0f;
            const float sy = cosAngle != 0.0f ? matrix.d / cosAngle : 0.0f;
            const float cr = std::cos(r);
            const float sr = std::sin(r);
            matrix.a = sx * cr;
            matrix.b = sx * sr;
            matrix.c = -sy * sr;
            matrix.d = sy * cr;
            break;
        }
        case 7:
            colourTransform.multiplier[0] = value < 0.0f ? 0.0f : value / 100.0f;
            break;
        case 8:
        case 9:
        case 10:
            colourTransform.term[index - 7] = value / 255.0f;
            break;
        case 11:
            mHolderFlags =
                value > 0.5f ? (mHolderFlags | kVisibleFlag) : (mHolderFlags & ~kVisibleFlag);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Events.

bool VexCIH::HasEvent(uint32_t mask) const {
    if (const auto* sprite = dynamic_cast<const VexCharacterSpriteInstBase*>(mInstance)) {
        if (((sprite->flags >> 8) & mask) != 0) {
            return true;
        }
    }
    VexNativeHash* own = getNativeHash();
    if (own == nullptr) {
        return false;
    }
    if ((own->GetEventFlags() & mask) != 0) {
        return true;
    }
    VexValue* proto = own->Get__Proto__();
    if (proto != nullptr && proto != this) {
        VexNativeHash* protoTable = proto->GetNativeHashVirtual();
        if (protoTable != nullptr && (protoTable->GetEventFlags() & mask) != 0) {
            return true;
        }
    }
    return false;
}

void VexCIH::SetEventHandler(uint32_t bit) {
    if (VexNativeHash* own = getNativeHash()) {
        own->SetEventFlags(own->GetEventFlags() | bit);
    }
}

void VexCIH::RemoveEventHandler(uint32_t bit) {
    if (VexNativeHash* own = getNativeHash()) {
        own->SetEventFlags(own->GetEventFlags() & ~bit);
    }
}

bool VexCIH::FindAndSetEvents() {
    VexNativeHash* own = getNativeHash();
    if (own == nullptr) {
        return false;
    }
    bool mouseOrKey = false;
    for (const ClipEventRow& row : kClipEvents) {
        if ((own->GetEventFlags() & row.bit) != 0 || (row.bit & kVexHandlerEvents) == 0) {
            continue;
        }
        const JXStringC name(row.handler);
        VexValue* handler = findChild(&name, this);
        if (handler != nullptr && handler->getIsDefined()) {
            own->SetEventFlags(own->GetEventFlags() | row.bit);
            mouseOrKey = mouseOrKey || (row.bit & kVexMouseAndKeyEvents) != 0;
        }
    }
    return mouseOrKey;
}

void VexCIH::RunClipActionNow(const unsigned char* block, uint32_t) {
    // Initialise, construct and unload clip actions run at once with the
    // holder as their target.
    VexRunStreamEntry(block, this);
}

bool VexCIH::queueClipEvents(uint32_t bit, unsigned int input, bool withHandlers) {
    if (getVtblIndex() == kVexKindEditTextInstance || !HasEvent(bit) || gpPool == nullptr) {
        return false;
    }
    HoldRef keep(this);
    bool any = false;
    VexActionQueueC& queue = gpPool->mActionQueue;
    const auto* sprite = dynamic_cast<const VexCharacterSpriteInstBase*>(mInstance);
    if (sprite != nullptr && sprite->clipActions != nullptr) {
        const VexEventActionSet* actions = sprite->clipActions;
        for (size_t i = 0; i < actions->actions.size(); ++i) {
            const VexClipAction& action = actions->actions[i];
            if ((action.events & bit) == 0) {
                continue;
            }
            const unsigned char* block = action.stream.Block();
            if (block == nullptr) {
                continue;
            }
            if (bit == kVexEventEnterFrame) {
                queue.AddActionFront(block, this, gNullInput);
            } else if (bit == kVexEventKeyPress) {
                if ((input >> 17) != action.keyCode) {
                    continue;
                }
                queue.AddActionFront(block, this, input);
            } else if (bit == kVexEventInitialize || bit == kVexEventUnload ||
                       bit == kVexEventConstruct) {
                RunClipActionNow(block, bit);
            } else {
                queue.AddActionBack(block, this, input);
            }
            any = true;
        }
    }
    if (!withHandlers) {
        return any;
    }
    const ClipEventRow* row = nullptr;
    for (const ClipEventRow& candidate : kClipEvents) {
        if ((candidate.bit & bit) != 0) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) {
        return any;
    }
    const JXStringC name(row->handler);
    const bool roll = row->bit == kVexEventRollOut || row->bit == kVexEventRollOver;
    VexNativeHash* own = getNativeHash();
    VexValue* handler = own != nullptr ? own->Lookup(&name) : nullptr;
    if (handler != nullptr && handler->getIsDefined()) {
        if (roll) {
            queue.AddFunctionBack(this, handler, 0, input);
        } else {
            queue.AddFunctionFront(this, handler, 0, input);
        }
        return true;
    }
    handler = findChild(&name, this);
    if (handler == nullptr || !handler->getIsDefined()) {
        return any;
    }
    if (handler->isScriptFunction()) {
        auto* function = static_cast<VexScriptFunctionBase*>(handler);
        if (function->GetDefiningClip() != this) {
            VexScriptFunctionBase* bound = function->Duplicate(this);
            if (bound != nullptr) {
                handler = bound;
            }
        }
    }
    if (roll || row->bit == kVexEventLoad) {
        queue.AddFunctionBack(this, handler, 0, input);
    } else {
        queue.AddFunctionFront(this, handler, 0, input);
    }
    return true;
}

void VexCIH::associateInstToClass() {
    VexCharacterSpriteInstBase* sprite = SpriteOf(this);
    VexNativeHash* own = getNativeHash();
    if (sprite == nullptr || sprite->ownsCharacter != 0 || own == nullptr) {
        return;
    }
    auto* prototype = new VexPrototype(8);
    if (prototype == nullptr) {
        return;
    }
    own->SetPrototype(prototype);
    if (gpGlobalMovieclipPrototype != nullptr) {
        own->Set__Proto__(gpGlobalMovieclipPrototype);
    }
    const VexCharacter* character = sprite->character;
    VexCharacterAnimation* movie = character != nullptr ? character->animation : nullptr;
    if (movie == nullptr || gpObjRegistrationHash == nullptr) {
        return;
    }
    const int index = movie->UnmapCharacter(character);
    const char* exportName = nullptr;
    for (const VexExport& entry : movie->Exports()) {
        if (entry.name != nullptr && index >= 0 &&
            (entry.characterIndex == index || entry.characterIndex == -index)) {
            exportName = entry.name;
            break;
        }
    }
    if (exportName == nullptr) {
        return;
    }
    const JXStringC className(exportName);
    VexValue* constructor = gpObjRegistrationHash->Lookup(&className);
    if (constructor == nullptr || !constructor->getIsDefined()) {
        return;
    }
    HoldRef keep(this);
    const JXStringC prototypeName("prototype");
    VexValue* classPrototype = constructor->findChild(&prototypeName, constructor);
    if (classPrototype != nullptr && classPrototype->getIsDefined()) {
        own->Set__Proto__(classPrototype);
    }
    tick();
    setHasClass(1);
    VexActionInterpreter& vm = gVexActionInterpreter;
    const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
    vm.MethodObjects().Push(this);
    mHolderFlags |= kConstructedByClassFlag;
    vm.callFunction(this, constructor, 0);
    mHolderFlags &= ~kConstructedByClassFlag;
    vm.CleanupAfterExecution(saved);
    if (FindAndSetEvents() && gpPool != nullptr && !gpPool->mClipEventSet.Contains(this)) {
        gpPool->mClipEventSet.Add(this);
    }
}

// ---------------------------------------------------------------------------
// Frames.

void VexCIH::tick() {
    const int kind = getVtblIndex();
    if (kind == kVexKindButtonInstance) {
        if (VexDisplayList* list = GetDisplayList()) {
            list->tick();
        }
        return;
    }
    VexCharacterSpriteInstBase* sprite = SpriteOf(this);
    if (sprite == nullptr) {
        return;
    }
    HoldRef keep(this);
    sprite->frameInProgress = 0;
    VexMovie* timeline = TimelineOf(sprite);
    const int32_t frameCount = sprite->character != nullptr ? sprite->character->FrameCount() : 0;
    if ((sprite->flags & VexCharacterSpriteInstBase::kPlayingFlag) != 0) {
        const int32_t frame = sprite->ownsCharacter != 0 ? 0 : sprite->currentFrame + 1;
        if (frame == 1 && frameCount == 1) {
            sprite->currentFrame = 0;
        } else if (frame == frameCount) {
            jumpToFrame(0);
        } else if (timeline != nullptr) {
            sprite->currentFrame = frame;
            timeline->doFrameControls(sprite->displayList, this, frame, sprite->character);
            sprite = SpriteOf(this);
            if (sprite != nullptr &&
                (sprite->flags & VexCharacterSpriteInstBase::kPlayingFlag) != 0) {
                sprite->frameInProgress = -frame;
                timeline->queueFrameActions(this, frame);
                sprite->frameInProgress = frame;
            }
        } else {
            sprite->currentFrame = frame;
        }
    }
    sprite = SpriteOf(this);
    if (sprite == nullptr) {
        return;
    }
    const bool loadPending = (sprite->flags & VexCharacterSpriteInstBase::kLoadEventFlag) != 0;
    if (!(loadPending && kind != kVexKindMovieRootInstance) && HasEvent(kVexEventEnterFrame)) {
        queueClipEvents(kVexEventEnterFrame, gNullInput, true);
    }
    sprite = SpriteOf(this);
    if (sprite != nullptr && loadPending) {
        sprite->flags &= ~VexCharacterSpriteInstBase::kLoadEventFlag;
        queueClipEvents(kVexEventLoad, gNullInput, true);
    }
    sprite = SpriteOf(this);
    if (sprite != nullptr && sprite->displayList != nullptr) {
        sprite->displayList->tick();
    }
}

void VexCIH::jumpToFrame(int32_t frame) {
    VexCharacterSpriteInstBase* sprite = SpriteOf(this);
    if (sprite == nullptr || sprite->character == nullptr) {
        return;
    }
    const int32_t frameCount = sprite->character->FrameCount();
    VexMovie* timeline = TimelineOf(sprite);
    if (frame < 0 || frame >= frameCount || frame == sprite->currentFrame || timeline == nullptr) {
        return;
    }
    HoldRef keep(this);
    if (frame == sprite->currentFrame + 1) {
        sprite->currentFrame = frame;
        timeline->doFrameControls(sprite->displayList, this, frame, sprite->character);
    } else {
        const bool forward = sprite->currentFrame < frame;
        const int32_t start = forward ? sprite->currentFrame : 0;
        VexPseudoDisplayList pseudo(true);
        for (int32_t f = start < 0 ? 0 : start; f <= frame && f < frameCount; ++f) {
            timeline->DoTemporaryFrameControls(&pseudo, f, sprite->character);
        }
        sprite->currentFrame = frame;
        if (sprite->displayList != nullptr) {
            sprite->displayList->mergeState(pseudo, getNativeHash(), forward, this);
        }
    }
    sprite = SpriteOf(this);
    if (sprite != nullptr) {
        sprite->frameInProgress = sprite->currentFrame;
        timeline->queueFrameActions(this, sprite->currentFrame);
    }
}

void VexCIH::gotoState(int32_t state) {
    auto* button = dynamic_cast<VexCharacterButtonInst*>(mInstance);
    if (button == nullptr || button->state == state) {
        return;
    }
    button->state = state;
    VexDisplayList* list = button->displayList;
    if (list == nullptr || button->character == nullptr) {
        return;
    }
    list->clear(false);
    const std::vector<VexButtonRecord>& records = button->character->records;
    for (size_t i = 0; i < records.size(); ++i) {
        const VexButtonRecord& record = records[i];
        if ((record.states & uint32_t(state)) == 0 || record.character == nullptr) {
            continue;
        }
        list->placeObject(nullptr, int32_t(i), record.character, nullptr, this, false, -1,
                          &record.cxform, &record.matrix, nullptr, 0.0f, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Drawing and bounds.

bool VexCIH::RenderCustomControl(VexRenderingContext&) {
    VexNativeHash* own = getNativeHash();
    auto* sprite = SpriteOf(this);
    if (own == nullptr || sprite == nullptr) {
        return false;
    }
    // Decided once: bits 4-5 of the flags hold 1 for a custom control, 2
    // for an ordinary clip.
    uint32_t decided = (sprite->flags >> 4) & 3u;
    if (decided == 0) {
        const JXStringC typeName("_type");
        decided = own->Lookup(&typeName) != nullptr ? 1u : 2u;
        sprite->flags = (sprite->flags & ~0x30u) | (decided << 4);
    }
    if (decided != 1) {
        return false;
    }
    const JXStringC typeName("_type");
    const JXStringC targetName("_target");
    JXStringC typeText;
    JXStringC targetText;
    if (VexValue* type = own->Lookup(&typeName)) {
        type->toString(typeText);
    }
    if (VexValue* target = gVexActionInterpreter.getVariable(this, nullptr, &targetName, 1, 1, 0)) {
        target->toString(targetText);
    }
    VexCIH* placeholder = sprite->displayList != nullptr ? sprite->displayList->First() : nullptr;
    void* unit = placeholder != nullptr && placeholder->GetInstance() != nullptr &&
                         placeholder->GetInstance()->character != nullptr
                     ? placeholder->GetInstance()->character->hostHandle
                     : nullptr;
    JXStringC encoded;
    if (gVexFuncs.CustomControlUpdate != nullptr) {
        gVexFuncs.CustomControlUpdate(unit);
    }
    urlEncodeCustomRender(encoded);
    JXStringC typeCopy = typeText;
    JXStringC targetCopy = targetText;
    if (gVexFuncs.CustomControlRender != nullptr) {
        gVexFuncs.CustomControlRender(const_cast<char*>(typeCopy.c_str()),
                                      const_cast<char*>(encoded.c_str()), unit, targetCopy.c_str());
    }
    return true;
}

void VexCIH::render(VexRenderingContext& context, VexMaskRenderOperation maskOp) {
    if ((mHolderFlags & kVisibleFlag) == 0 || mInstance == nullptr) {
        return;
    }
    const int kind = getVtblIndex();
    if (IsClipKind(kind) && RenderCustomControl(context)) {
        return;
    }
    if (kind == kVexKindButtonInstance && gpPool != nullptr) {
        // Hit tests of the next ticks use the button as drawn now.
        VexMatrix drawn;
        context.getVertexMatrix(drawn);
        gpPool->appendButtonToBIL(this, drawn);
    }
    if (VexDisplayList* list = GetDisplayList()) {
        list->render(context, maskOp);
        return;
    }
    mInstance->Render(context, maskOp);
}

void VexCIH::_getBoundingRect(VexRenderingContext& context, VexRect& rect) {
    if (getVtblIndex() == kVexKindLoadingMovieInstance || mInstance == nullptr) {
        return;
    }
    context.pushVertexMatrix();
    context.appendVertexMatrix(matrix);
    if (VexDisplayList* list = GetDisplayList()) {
        list->_getBoundingRect(context, rect);
    } else {
        mInstance->GetBoundingRect(context, rect);
    }
    context.popVertexMatrix();
}

void VexCIH::getBoundingRect(VexRect& rect) {
    // In the parent's units: the holder's own matrix applies, the
    // ancestors' do not.
    rect = VexRect::Empty();
    _getBoundingRect(VexGetRenderingContext(), rect);
}

void VexCIH::getGlobalBoundingRect(VexRect& rect) {
    VexMatrix combined;
    for (const VexCIH* up = mParent; up != nullptr; up = up->GetParent()) {
        multMatrix(up->matrix, combined, combined);
    }
    VexRenderingContext& context = VexGetRenderingContext();
    context.pushVertexMatrix();
    context.appendVertexMatrix(combined);
    rect = VexRect::Empty();
    _getBoundingRect(context, rect);
    context.popVertexMatrix();
}

// ---------------------------------------------------------------------------
// Ancestry.

int VexCIH::getParentCount() const {
    int count = 0;
    for (const VexCIH* up = mParent; up != nullptr && count < (1 << 16); up = up->GetParent()) {
        ++count;
    }
    return count;
}

int32_t VexCIH::getDepthOfParentAt(int i) const {
    const int count = getParentCount();
    if (i < 0 || i > count) {
        return -1;
    }
    const VexCIH* holder = this;
    for (int steps = count - i; steps > 0; --steps) {
        holder = holder->GetParent();
    }
    return holder->depth;
}

bool VexCIH::checkIfHigher(const VexCIH* other) const {
    if (other == nullptr || other == this || mParent == nullptr) {
        return false;
    }
    const int count = getParentCount();
    for (int i = 0; i <= count; ++i) {
        const int32_t mine = getDepthOfParentAt(i);
        const int32_t theirs = other->getDepthOfParentAt(i);
        if (mine > theirs) {
            return true;
        }
        if (theirs > mine) {
            return false;
        }
    }
    return false;
}

bool VexCIH::isVisiable() const {
    for (const VexCIH* holder = this; holder != nullptr; holder = holder->GetParent()) {
        if ((holder->mHolderFlags & kVisibleFlag) == 0) {
            return false;
        }
    }
    return true;
}

bool VexCIH::isParent(const VexCIH* other) const {
    for (const VexCIH* up = mParent; up != nullptr; up = up->GetParent()) {
        if (up == other) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Removal.

void VexCIH::Remove() {
    HoldRef keep(this);
    if (VexLinker* linker = VexRuntimeLinker()) {
        linker->CancelLoad(this);
    }
    if (gpPool != nullptr) {
        gpPool->ForgetInputHolder(this);
    }
    ClearCIH(gVexActionInterpreter.mShuttingDown == 0);
    if (gpPool != nullptr) {
        gpPool->mActionQueue.RemoveActionFor(this);
    }
    // Still referenced (beyond this call and its list): it stays linked,
    // undefined, where a placement of its name can revive it; the list's
    // reference goes and its destructor unlinks it. Otherwise it leaves.
    if (getRefCount() > 2) {
        if (GetRemovalState() == kLive) {
            setIsDefined(false);
        }
    } else if (prev != nullptr || next != nullptr) {
        if (prev != nullptr) {
            prev->next = next;
        }
        if (next != nullptr) {
            next->prev = prev;
        }
        prev = nullptr;
        next = nullptr;
    }
    Release();
}

void VexCIH::CallUnloadHandler() {
    const JXStringC name("onUnload");
    VexValue* handler = findChild(&name, this);
    if (handler == nullptr || !handler->getIsDefined() || !handler->isScriptFunction()) {
        return;
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
    vm.callFunction(this, handler, 0);
    vm.CleanupAfterExecution(saved);
}

void VexCIH::ClearCIH(bool runUnload) {
    if (GetRemovalState() == kZombie || !getIsDefined()) {
        return;
    }
    const int kind = getVtblIndex();
    if (gpPool != nullptr && kind != kVexKindDisplayListState) {
        gpPool->mButtonSet.Remove(this);
        gpPool->mPointerListeners.Remove(this);
        gpPool->mKeyListeners.Remove(this);
        gpPool->mClipEventSet.Remove(this);
        gpPool->ForgetInputHolder(this);
        gpPool->RemoveNewInstance(this);
        if (kind == kVexKindMovieRootInstance) {
            gpPool->removeTimerFunctions(this);
        }
    }
    if (mInstance == nullptr) {
        mHolderFlags &= ~(kScriptControlledFlag | kHasClassFlag);
        return;
    }
    HoldRef keep(this);
    if (runUnload && IsClipKind(kind)) {
        queueClipEvents(kVexEventUnload, 0, false);
        CallUnloadHandler();
    }
    // Only a level root above level 0 waits as a zombie for the functions
    // made in it. A clip inside a movie that holds a loaded movie lets it go
    // here like any other instance: the functions made in that movie see the
    // new generation and no longer run.
    auto* animation = dynamic_cast<VexCharacterAnimationInst*>(mInstance);
    const bool upperLevelRoot = depth != 0 && mParent == nullptr;
    if (animation != nullptr && upperLevelRoot && mZombieCount > 0 &&
        gVexActionInterpreter.mShuttingDown == 0) {
        if (gpZombieVector != nullptr && !gpZombieVector->IsVectorFull()) {
            if (animation->displayList != nullptr) {
                animation->displayList->clear(true);
            }
            if (VexNativeHash* own = getNativeHash()) {
                own->ClearData();
            }
            if (gpValuesToRelease != nullptr && gVexActionInterpreter.stackCount() == 0) {
                gpValuesToRelease->ReleaseValues();
            }
            if (mZombieCount > 0) {
                mHolderFlags &= ~(kScriptControlledFlag | kHasClassFlag);
                AddRef();
                gpZombieVector->PushValue(this);
                SetRemovalState(kZombie);
                gbGarbageCollectThisFrame = true;
                return;
            }
        } else {
            SetRemovalState(kRemoved);
        }
    }
    decGCRoot();
    VexCharacterInst* instance = mInstance;
    mInstance = nullptr;
    ++mInstanceGeneration;
    instance->PreDestroy();
    instance->DestroyGCPointers();
    delete instance;
    mHolderFlags &= ~(kScriptControlledFlag | kHasClassFlag);
}
