#pragma once

// The script-visible display object (value kinds 12 to 19, 46 for a
// display list's sentinel): every shape, text field, button, clip and level
// root on a display list is one holder, which owns one instance object.

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValue.h"

class VexCharacterInst;
class VexDisplayList;
class VexNativeHash;
class VexRenderingContext;

// Clip event bits, as placed clip actions and member tables carry them.
enum VexClipEventBits : uint32_t {
    kVexEventLoad = 0x1,
    kVexEventEnterFrame = 0x2,
    kVexEventUnload = 0x4,
    kVexEventInitialize = 0x200,
    kVexEventKeyPress = 0x20000,
    kVexEventConstruct = 0x40000,
    kVexEventRollOver = 0x2000,
    kVexEventRollOut = 0x4000,
    // Mouse and key events; mouse events alone; every bit but initialise
    // and construct.
    kVexMouseAndKeyEvents = 0xBFCF8,
    kVexMouseEvents = 0x9FC38,
    kVexHandlerEvents = 0xBFDFF,
};

class VexCIH : public VexValueGC {
public:
    // Holder flags.
    static constexpr uint32_t kConstructedByClassFlag = 0x400;
    static constexpr uint32_t kVisibleFlag = 0x800;
    static constexpr int kRemovalShift = 12;
    static constexpr uint32_t kRemovalMask = 0x3000;
    static constexpr uint32_t kHasClassFlag = 0x4000;
    static constexpr uint32_t kScriptControlledFlag = 0x8000;
    enum Removal : uint32_t { kLive = 0, kZombie = 1, kRemoved = 2 };
    // Depths at and above this belong to objects made by script.
    static constexpr int32_t kScriptDepthBase = 16384;
    // The controller slot value of "no controller".
    static constexpr int32_t kNoController = 13;

    // A bare holder: visible, live, no parent and no instance.
    explicit VexCIH(VexVirtualFunctionTable_Indices kind);
    // A placed holder: a collector root, defined, holding a reference to
    // `parent`; it owns `instance`.
    VexCIH(VexVirtualFunctionTable_Indices kind, VexCharacterInst* instance, VexCIH* parent);
    ~VexCIH() override;

    // The placed object's instance, owned by the holder (null for a
    // placeholder).
    VexCharacterInst* GetInstance() const { return mInstance; }
    // Takes ownership; the previous instance is destroyed.
    void SetInstance(VexCharacterInst* instance);
    // The instance's display list (clips, level roots, buttons), or null.
    VexDisplayList* GetDisplayList() const;

    VexCIH* GetParent() const { return mParent; }
    // An uncounted parent link (roots made by hand).
    void SetParent(VexCIH* parent);
    // A counted parent link (placements); the previous one is released.
    void TakeParent(VexCIH* parent);
    // The nearest level root (kind 18) or placeholder (kind 19) above, else
    // the topmost ancestor.
    VexCIH* getRootAnimation();

    void incZombieCount() { ++mZombieCount; }
    // When the last zombie reference goes, the runtime sweeps its zombies.
    void decZombieCount();
    int32_t getZombieCount() const { return mZombieCount; }
    // Counts the instances this holder has let go (a movie loaded over it,
    // an unload, a removal): a function made under one of them compares it
    // to know that the movie it came from is gone.
    uint32_t GetInstanceGeneration() const { return mInstanceGeneration; }

    uint32_t GetHolderFlags() const { return mHolderFlags; }
    void SetHolderFlags(uint32_t flags) { mHolderFlags = flags; }
    Removal GetRemovalState() const {
        return Removal((mHolderFlags & kRemovalMask) >> kRemovalShift);
    }
    void SetRemovalState(Removal state) {
        mHolderFlags = (mHolderFlags & ~kRemovalMask) | (uint32_t(state) << kRemovalShift);
    }
    bool IsScriptControlled() const { return (mHolderFlags & kScriptControlledFlag) != 0; }

    // The member table of the clip's instance, if it has one. A table set
    // here wins over the instance's own (holders made by hand).
    void SetInstanceTable(VexNativeHash* table) { mInstanceTable = table; }
    VexNativeHash* getNativeHash() const;
    VexNativeHash* GetNativeHashVirtual() override { return getNativeHash(); }
    bool ContainsNativeHashVirtual() const override { return getNativeHash() != nullptr; }
    bool getHasClass() const override { return (mHolderFlags & kHasClassFlag) != 0; }
    void setHasClass(int hasClass) override;
    void CountedRelease() override;
    void PreDestroy() override;
    void DestroyGCPointers() override;
    void RegisterReferences(VexGCMarker& marker) override;

    // Built-in members (VexCIHMembers.cpp): properties, text-field members,
    // the shared global functions and the clip methods; null when the name
    // is not built in. A set answers 1 when it handled the write.
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;

    // Numeric properties by index (0 _x ... 11 _visible); other indices
    // read -1 and write nothing.
    float GetProceduralProperty(int index);
    void setProceduralProperty(int index, float value, bool fromScript);
    static float GetCosAngle(const VexMatrix& m);
    static float GetVectorLength(const VexMatrix& m);

    // Events.
    bool HasEvent(uint32_t mask) const;
    bool HasMouseEvent() const { return HasEvent(kVexMouseEvents); }
    void SetEventHandler(uint32_t bit);
    void RemoveEventHandler(uint32_t bit);
    bool FindAndSetEvents();
    bool queueClipEvents(uint32_t bit, unsigned int input, bool withHandlers);
    void associateInstToClass();

    // Frames and states.
    void tick();
    void jumpToFrame(int32_t frame);
    void gotoState(int32_t state);

    // Drawing and bounds; the holder's own matrix and colour transform are
    // already appended when `render` runs.
    void render(VexRenderingContext& context, VexMaskRenderOperation maskOp);
    void _getBoundingRect(VexRenderingContext& context, VexRect& rect);
    void getBoundingRect(VexRect& rect);
    void getGlobalBoundingRect(VexRect& rect);

    // Removal.
    void Remove();
    void ClearCIH(bool runUnload);

    // Ancestry.
    int getParentCount() const;
    int32_t getDepthOfParentAt(int i) const;
    bool checkIfHigher(const VexCIH* other) const;
    bool isVisiable() const;
    bool isParent(const VexCIH* other) const;

    // The record.
    JXStringC name;
    VexMatrix matrix;
    VexCXForm colourTransform;
    VexCIH* prev = nullptr;
    VexCIH* next = nullptr;
    int32_t depth = 0;
    // The parent's frame when placed (-1: none).
    int32_t placedFrame = -1;
    int32_t controllers[4] = {kNoController, kNoController, kNoController, kNoController};
    JXStringC dropTarget;
    // The rotation last written by script.
    bool hasScriptRotation = false;
    float scriptRotation = 0.0f;

private:
    void SetScriptControl(bool fromScript);
    void SetXScale(float percent);
    void SetYScale(float percent);
    void SetWidthOrHeight(bool width, float value);
    void RunClipActionNow(const unsigned char* block, uint32_t bit);
    void CallUnloadHandler();
    bool RenderCustomControl(VexRenderingContext& context);

    VexCIH* mParent = nullptr;
    bool mParentCounted = false;
    VexCharacterInst* mInstance = nullptr;
    VexNativeHash* mInstanceTable = nullptr;
    int32_t mZombieCount = 0;
    uint32_t mInstanceGeneration = 0;
    uint32_t mHolderFlags = kVisibleFlag;
};

// Keeps a holder alive for a scope (a handler run inside may remove it).
class VexHoldRef {
public:
    explicit VexHoldRef(VexCIH* holder) : mHolder(holder) { mHolder->AddRef(); }
    ~VexHoldRef() { mHolder->Release(); }
    VexHoldRef(const VexHoldRef&) = delete;
    VexHoldRef& operator=(const VexHoldRef&) = delete;

private:
    VexCIH* mHolder;
};

// The runtime's zombie sweep (runs when a zombie's last reference goes, and
// forced at shutdown).
void VexUpdateZombieVector(bool force);
// A collection is to run at the end of the current update.
extern bool gbGarbageCollectThisFrame;
