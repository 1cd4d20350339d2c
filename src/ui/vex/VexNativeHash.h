#pragma once

// The member table of every script object: open addressing on the keys'
// cached case-folded 16-bit hashes, probed in a window of at most 17 slots
// around the home slot, plus two dedicated links for "__proto__" and
// "prototype", which never take a slot.
//
// When the window holds no free slot the table doubles. Doubling cannot
// help when the keys in the window all share the new key's hash (they
// would share one window at any size) or when the hash already picks the
// home slot alone: such keys are then stored in any free slot of the table,
// and lookups that miss their window search the whole table while any key
// is stored that way.

#include <cstdint>

#include "ui/vex/JXStringC.h"

class VexGCMarker;
class VexValue;

struct VexHashItem {
    JXStringC key;  // null handle: never used; empty: deleted
    VexValue* value;
};

class VexNativeHash {
public:
    explicit VexNativeHash(long size);
    ~VexNativeHash();
    VexNativeHash(const VexNativeHash&) = delete;
    VexNativeHash& operator=(const VexNativeHash&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    void Set(const JXStringC* key, VexValue* value);
    void SetIfNotExists(const JXStringC* key, VexValue* value);
    void Unset(const JXStringC* key);
    VexValue* Lookup(const JXStringC* key);

    // Lookup with the slot a read site found its key in last time. While
    // every key sits in its window the keys are unique, so a slot holding
    // the very record of `key` is the slot Lookup would find; any other
    // case runs the full lookup, and `slot` learns where it found the key.
    // The value at `slot` when the slot holds the very record of `key` (as
    // LookupAt's first test), else null.
    VexValue* ValueIfHeldAt(const JXStringC* key, int32_t slot) const {
        return HoldsRecordAt(key, slot) ? mEntries[slot].value : nullptr;
    }
    // True when no lookup of `key` can answer anything: no stored key
    // shares its hash bit and the table has neither link (the key's hash is
    // already worked out).
    bool SurelyLacks(const JXStringC* key) const {
        return key->GetHashValue() != 0 && (mKeyHashBits & HashBit(key->GetHashValue())) == 0 &&
               mProto == nullptr && mPrototype == nullptr;
    }
    VexValue* LookupAt(const JXStringC* key, int32_t& slot) {
        if (HoldsRecordAt(key, slot)) {
            return mEntries[slot].value;
        }
        return LookupRemembering(key, slot);
    }
    // Set(key, value) for a key already held at `slot` as LookupAt finds it;
    // false (nothing done) when the slot holds another key.
    bool ReplaceAt(const JXStringC* key, int32_t slot, VexValue* value) {
        if (!HoldsRecordAt(key, slot)) {
            return false;
        }
        SetAt(slot, value);
        return true;
    }
    // The slot of a key (as HashFindKey), -1 when missing.
    int32_t FindSlot(const JXStringC* key);

    // Slot of a key, -1 when missing.
    int32_t HashFindKey(const JXStringC* key);
    void HashSet(const JXStringC* key, VexValue* value);
    void Expand();
    void FirstAllocation();
    void SetAt(int32_t index, VexValue* value);

    VexValue* GetPrototype() const { return mPrototype; }
    VexValue* Get__Proto__() const { return mProto; }
    void SetPrototype(VexValue* value);
    void Set__Proto__(VexValue* value);
    void UnsetPrototype();
    void Unset__Proto__();

    VexHashItem* GetFirstItem();
    VexHashItem* GetNextItem(VexHashItem* item);

    void UpdateObjectMethods(VexValue* owner, const JXStringC* name, int removing);
    uint32_t GetEventFlags() const { return mEventFlags; }
    void SetEventFlags(uint32_t flags) { mEventFlags = flags; }

    void RegisterReferences(VexGCMarker& marker);
    void DestroyGCPointers();
    void ClearData();
    // Drops every member and marks every slot never used, keeping the
    // slots: the table answers as a new one of its capacity would.
    void ClearKeepingSlots();
    // Every member a number, a boolean, a plain string or undefined, and
    // no prototype links.
    bool HoldsOnlyPlainValues() const;

    int32_t GetCapacity() const { return mCapacity; }
    // Slot i of the table, for tests and the collector; null without entries.
    const VexHashItem* GetItem(int32_t index) const;

private:
    bool HoldsRecordAt(const JXStringC* key, int32_t slot) const {
        // A deleted slot holds the empty record, which no stored key has.
        return mKeysOutsideWindow == 0 && uint32_t(slot) < uint32_t(mCapacity) &&
               mEntries != nullptr && mEntries[slot].key.Record() == key->Record() &&
               !key->IsEmpty();
    }
    VexValue* LookupRemembering(const JXStringC* key, int32_t& slot);
    void Window(uint16_t hash, int32_t& home, int32_t& lo, int32_t& hi) const;
    bool DoublingCannotHelp(uint16_t hash, int32_t lo, int32_t hi) const;
    int32_t FindAnywhere(const JXStringC* key) const;
    void StoreAt(int32_t index, const JXStringC* key, VexValue* value);
    static constexpr uint16_t kProtoHash = 27581;     // "__proto__"
    static constexpr uint16_t kPrototypeHash = 1689;  // "prototype"
    static bool IsPrototypeName(const JXStringC* key) {
        return const_cast<JXStringC*>(key)->UpdateHashValue() == kPrototypeHash &&
               key->EqualNoCase("prototype");
    }
    static bool IsProtoName(const JXStringC* key) {
        return const_cast<JXStringC*>(key)->UpdateHashValue() == kProtoHash &&
               key->EqualNoCase("__proto__");
    }
    // One bit per 64th of the hash values: set for the hash of every key
    // stored since the table was last emptied, so a probe whose bit is
    // clear misses without looking at a slot.
    static uint64_t HashBit(uint16_t hash) { return uint64_t(1) << (hash & 63u); }
    void FreeEntries();

    int32_t mCapacity;
    VexHashItem* mEntries = nullptr;
    VexValue* mProto = nullptr;
    VexValue* mPrototype = nullptr;
    uint32_t mEventFlags = 0;
    // Keys stored outside their window (see the file comment).
    int32_t mKeysOutsideWindow = 0;
    uint64_t mKeyHashBits = 0;
};

// The event flag of a clip-event handler member name (case-sensitive), 0
// for other names.
uint32_t VexEventFlagForMember(const char* name);
