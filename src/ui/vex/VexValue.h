#pragma once

// Every datum a UI script touches is a VexValue: an object with virtual
// operations and one packed header word holding its kind, its reference
// count, its GC-root count and its lifetime flags.
//
// Values start unreferenced and queued for the end-of-frame release, so a
// value nobody keeps dies when the frame ends. Values that live in the GC
// pool (VexValueGC) can also be reclaimed by the collector; the others
// (VexValueNoGC) live in the non-GC pool and die by counting alone.
//
// Classes derived from VexValueGC keep VexValue as their first base, so a
// block of the GC pool starts with the value it holds.

#include <cstddef>
#include <cstdint>

#include "ui/vex/VexValueKinds.h"

class JXStringC;
class VexGCMarker;
class VexNativeHash;

// The kinds whose classes override the counting operations: the undefined
// value, the extern object and the clip instances; one byte per kind, so the
// test is one load indexed by the kind.
struct VexOwnCountingKinds {
    uint8_t own[128] = {};
    constexpr VexOwnCountingKinds() {
        own[kVexKindNone] = 1;
        own[kVexKindExtern] = 1;
        for (int kind = kVexKindShapeInstance; kind < kVexKindShapeInstance + 8; ++kind) {
            own[kind] = 1;
        }
    }
};
inline constexpr VexOwnCountingKinds kVexOwnCountingKinds{};

class VexValue {
public:
    // Header word layout.
    static constexpr uint32_t kKindMask = 0x7F;
    static constexpr uint32_t kPermanentBit = 1u << 7;
    static constexpr int kGCRootShift = 8;
    static constexpr uint32_t kGCRootMask = 0x3Fu << kGCRootShift;
    static constexpr int kRefCountShift = 14;
    static constexpr uint32_t kRefCountMask = 0xFFFu << kRefCountShift;
    static constexpr uint32_t kDeferredReleaseBit = 1u << 26;
    static constexpr uint32_t kDefinedBit = 1u << 27;
    static constexpr uint32_t kQueuedBit = 1u << 29;
    static constexpr uint32_t kGCMarkBit = 1u << 30;
    static constexpr int kMaxRefCount = 4095;
    static constexpr int kMaxGCRoot = 63;

    // Tag of the clip-instance construction: not queued, deleted at once
    // when the count falls to 0.
    struct CIHOnly {};

    explicit VexValue(VexVirtualFunctionTable_Indices kind);
    VexValue(VexVirtualFunctionTable_Indices kind, CIHOnly);
    VexValue(const VexValue&) = delete;
    VexValue& operator=(const VexValue&) = delete;

    // Counting. Most kinds count inline; the undefined value, the extern
    // object and clip instances count their own way through the virtual
    // operations below, so the hot paths pay no call for ordinary values.
    void AddRef() {
        if (CountsPlainly()) {
            AddRefPlain();
        } else {
            CountedAddRef();
        }
    }
    void Release() {
        if (CountsPlainly()) {
            ReleasePlain();
        } else {
            CountedRelease();
        }
    }

    // The same for a value whose kind is known to count plainly (numbers,
    // booleans, strings): the kind test is left out.
    void AddRefScalar() { AddRefPlain(); }
    void ReleaseScalar() { ReleasePlain(); }

    // Virtual operations, in the order every value answers them.
    virtual void CountedAddRef();
    virtual void CountedRelease();
    virtual void ForceDelete();
    virtual VexNativeHash* GetNativeHashVirtual();
    virtual bool ContainsNativeHashVirtual() const;
    virtual bool getHasClass() const;
    virtual void setHasClass(int hasClass);
    virtual VexValue* objectMemberLookup(VexValue* target, const JXStringC* name);
    virtual int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value);
    virtual void DeleteThis();
    virtual void PreDestroy();
    virtual void DestroyGCPointers();
    virtual bool IsGarbageCollected() const;
    // Hands every value this value references to the marker (which marks
    // each one not yet marked and visits it later).
    virtual void RegisterReferences(VexGCMarker& marker);
    virtual ~VexValue();

    // Header access.
    uint32_t GetHeaderWord() const { return mHeader; }
    VexVirtualFunctionTable_Indices getVtblIndex() const {
        return static_cast<VexVirtualFunctionTable_Indices>(mHeader & kKindMask);
    }
    void setVtblIndex(int kind) { mHeader = (mHeader & ~kKindMask) | (uint32_t(kind) & kKindMask); }
    int getRefCount() const { return int((mHeader & kRefCountMask) >> kRefCountShift); }
    void setRefCount(int count);
    bool getGCMark() const { return (mHeader & kGCMarkBit) != 0; }
    void setGCMark(bool mark) { SetBit(kGCMarkBit, mark); }
    int getGCRoot() const { return int((mHeader & kGCRootMask) >> kGCRootShift); }
    void setGCRoot(int count) {
        if (count < 0) {
            count = 0;
        }
        if (count > kMaxGCRoot) {
            count = kMaxGCRoot;
        }
        mHeader = (mHeader & ~kGCRootMask) | (uint32_t(count) << kGCRootShift);
    }
    void incGCRoot();
    void decGCRoot();
    bool getIsDefined() const { return (mHeader & kDefinedBit) != 0; }
    void setIsDefined(bool defined) { SetBit(kDefinedBit, defined); }
    bool getIsPermanent() const { return (mHeader & kPermanentBit) != 0; }
    void setIsPermanent(bool permanent) { SetBit(kPermanentBit, permanent); }
    bool getDeferredRelease() const { return (mHeader & kDeferredReleaseBit) != 0; }
    void setDeferredRelease(bool deferred) { SetBit(kDeferredReleaseBit, deferred); }
    bool getReleaseAtEnd() const { return (mHeader & kQueuedBit) != 0; }
    void SetReleaseAtEnd() { SetBit(kQueuedBit, true); }
    void ClearReleaseAtEnd() { SetBit(kQueuedBit, false); }

    // Kind tests: true only for a defined value unless noted.
    bool isString() const {
        return IsDefinedKind(kVexKindString) || IsDefinedKind(kVexKindStringObject);
    }
    bool isBoolean() const { return IsDefinedKind(kVexKindBoolean); }
    bool isInteger() const { return IsDefinedKind(kVexKindInteger); }
    bool isFloat() const { return IsDefinedKind(kVexKindFloat); }
    bool isRegister() const { return IsDefinedKind(kVexKindRegister); }
    bool isLookup() const { return IsDefinedKind(kVexKindLookup); }
    bool isNativeFunction() const { return IsDefinedKind(kVexKindNativeFunction); }
    bool isScriptFunction() const {
        const uint32_t kind = uint32_t(getVtblIndex());
        return getIsDefined() &&
               kind - kVexKindScriptFunction1 <=
                   uint32_t(kVexKindScriptFunctionByteCodeBlock - kVexKindScriptFunction1);
    }
    bool isExtern() const { return IsDefinedKind(kVexKindExtern); }
    bool isArray() const { return IsDefinedKind(kVexKindArray); }
    bool isSound() const { return IsDefinedKind(kVexKindSound); }
    bool isKey() const { return IsDefinedKind(kVexKindKey); }
    bool isObject() const { return IsDefinedKind(kVexKindObject); }
    bool isPrototype() const { return IsDefinedKind(kVexKindPrototype); }
    bool isTextFormat() const { return IsDefinedKind(kVexKindTextFormat); }
    // Clip instances (kinds 12 to 19); with true an undefined instance counts.
    bool isCIH(bool evenUndefined = false) const;
    // Kind only: the defined bit is not tested.
    bool isNone() const { return getVtblIndex() == kVexKindNone; }
    bool isXmlNode() const { return getVtblIndex() == kVexKindXmlNode; }
    bool isXml() const { return getVtblIndex() == kVexKindXml; }
    bool isXmlAttributes() const { return getVtblIndex() == kVexKindXmlAttributes; }
    bool isUndefined() const { return !getIsDefined(); }

    // Script conversions.
    int32_t toInteger() const;
    float toFloat() const;
    bool toBool() const;
    void toString(JXStringC& out) const;
    // The same text into a caller buffer of `size` bytes (cut, terminated).
    void toString(char* out, size_t size) const;

    bool CanCreateScriptObject() const;

    // Name resolution (special names, members, prototype chain, globals).
    VexValue* findChild(const JXStringC* name, VexValue* target);
    // A name findChild answers by itself ("this", "_root", "_level3", ...)
    // before it looks at any member table.
    static bool IsSpecialName(const char* name);
    bool isMCInParentChain();
    // "name=value&..." of the member table (LoadVars and custom controls).
    void urlEncode(JXStringC& out);
    void urlEncodeCustomRender(JXStringC& out);

    // While set, a GC value whose count reaches 0 is left for the collector.
    static bool sbSuspendRefcountDeletions;

    // Makes a recycled scalar look freshly constructed: count 0, no root,
    // unmarked, defined and deferred, not queued; the kind stays.
    void ResetHeaderForReuse() {
        mHeader =
            (mHeader & ~(kPermanentBit | kGCRootMask | kRefCountMask | kQueuedBit | kGCMarkBit)) |
            kDeferredReleaseBit | kDefinedBit;
    }

protected:
    bool CountsPlainly() const { return kVexOwnCountingKinds.own[mHeader & kKindMask] == 0; }
    void AddRefPlain() {
        const uint32_t header = mHeader;
        // A count past the largest makes the value permanent at that count.
        mHeader = (header & kRefCountMask) != kRefCountMask ? header + (1u << kRefCountShift)
                                                            : header | kPermanentBit;
    }
    void ReleasePlain() {
        const uint32_t header = mHeader;
        if ((header & kPermanentBit) != 0) {
            return;
        }
        if ((header & kRefCountMask) > (1u << kRefCountShift)) {
            mHeader = header - (1u << kRefCountShift);
            return;
        }
        // The last reference of a value already queued for the end-of-frame
        // release: it waits there, whatever the collector's state.
        constexpr uint32_t kWaitsInQueue = kDeferredReleaseBit | kQueuedBit;
        if ((header & kRefCountMask) == (1u << kRefCountShift) &&
            (header & kWaitsInQueue) == kWaitsInQueue) {
            mHeader = header - (1u << kRefCountShift);
            return;
        }
        ReleaseLastReference();
    }
    // The count is 0 or 1 and the value is not permanent.
    void ReleaseLastReference();

    void SetBit(uint32_t bit, bool on) { mHeader = on ? (mHeader | bit) : (mHeader & ~bit); }
    bool IsDefinedKind(int kind) const { return getIsDefined() && int(getVtblIndex()) == kind; }

    uint32_t mHeader = 0;
};

// Values the collector can reclaim; their memory is the GC pool.
class VexValueGC : public VexValue {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    explicit VexValueGC(VexVirtualFunctionTable_Indices kind) : VexValue(kind) {}
    VexValueGC(VexVirtualFunctionTable_Indices kind, CIHOnly tag) : VexValue(kind, tag) {}
    bool IsGarbageCollected() const override { return true; }
};

// Reference-counted values outside the collector; their memory is the
// non-GC pool.
class VexValueNoGC : public VexValue {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    explicit VexValueNoGC(VexVirtualFunctionTable_Indices kind) : VexValue(kind) {}
    bool IsGarbageCollected() const override { return false; }
    void RegisterReferences(VexGCMarker&) override {}
};

// Stores `value` in a counted slot: the new value gains its reference
// before the old one loses its own, so storing the same value again is safe.
template <class Slot, class Value>
void VexAssignCounted(Slot*& slot, Value* value) {
    if (value != nullptr) {
        value->AddRef();
    }
    Slot* old = slot;
    slot = value;
    if (old != nullptr) {
        old->Release();
    }
}

// Empties a counted slot; the release comes after the slot is cleared, so
// whatever the release sets off never sees the old value there.
template <class Slot>
void VexDropCounted(Slot*& slot) {
    Slot* old = slot;
    slot = nullptr;
    if (old != nullptr) {
        old->Release();
    }
}

// The movie-format version the conversions follow (set by the first placed
// movie; 0 until then).
inline int gVexSwfVersion = 0;
inline int VexGetSwfVersion() {
    return gVexSwfVersion;
}
inline void VexSetSwfVersion(int version) {
    gVexSwfVersion = version;
}

// `atof` in the "C" locale, narrowed to single precision.
float Vex_atoff(const char* text);

// Truncation toward zero that saturates at the 32-bit limits (NaN gives the
// lowest value): the integer form of a float value.
int32_t VexFloatToInt(double value);
