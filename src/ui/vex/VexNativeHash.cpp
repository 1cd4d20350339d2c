/*
 * Stores an object's members in one array of slots, probed around a home slot taken from the key's
 * hash, with letter case ignored when keys are compared. A key is looked for within a window of
 * slots near its home; HashSet doubles the array when that window is full, and places a key
 * outside it just when doubling would not help. The prototype and __proto__ members live in two
 * fields beside the array. The table holds a counted reference to each value, and its destructor
 * does not drop them, so DestroyGCPointers, ClearKeepingSlots or ClearData must do so first.
 */
#include "ui/vex/VexNativeHash.h"

#include <cstring>
#include <new>

#include "ui/vex/VexGC.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexValue.h"

namespace {

// Eight slots on either side of the home slot, 17 in all.
constexpr int32_t kWindowHalf = 8;
constexpr int32_t kWindowSize = 2 * kWindowHalf + 1;
// From this capacity on the 16-bit hash alone picks the home slot.
constexpr int32_t kCapacityPastHash = 65536;

// A slot has three states, told apart by its key: invalid means never used, valid but empty means
// deleted, and anything else is in use. Searches stop at a never-used slot but walk on past a
// deleted one, so the two must not be confused.
bool NeverUsed(const VexHashItem& item) {
    return !item.key.IsValid();
}

bool Deleted(const VexHashItem& item) {
    return item.key.IsValid() && item.key.IsEmpty();
}

bool Used(const VexHashItem& item) {
    return item.key.IsValid() && !item.key.IsEmpty();
}

uint16_t HashOf(const JXStringC* key) {
    return const_cast<JXStringC*>(key)->UpdateHashValue();
}

bool Matches(const VexHashItem& item, const JXStringC* key) {
    return Used(item) && item.key.EqualNoCaseHash(*key);
}

// The rest of MatchesSharing: two records whose cached hashes agree.
[[gnu::noinline]] bool SameTextSharing(VexHashItem& item, const JXStringC* key) {
    if (!Used(item) || !item.key.EqualNoCase(*key)) {
        return false;
    }
    // The record is taken over just for an exact spelling. A probe for "onload" matches a stored
    // "onLoad" but must not change how the member is spelled when it is listed.
    if (std::memcmp(item.key.c_str(), key->c_str(), size_t(key->GetLength())) == 0) {
        item.key = *key;
    }
    return true;
}

// As Matches; a stored key spelled exactly as the probe also takes the
// probe's record, so the next probe with that record (a name operand of the
// byte code, asked for again and again) compares one pointer instead of
// the texts. Slots the probe passes on its way mostly differ in their
// cached hash, which is tested here before anything else.
inline bool MatchesSharing(VexHashItem& item, const JXStringC* key) {
    const JXStringC::StringDataC* stored = item.key.Record();
    const JXStringC::StringDataC* probe = key->Record();
    if (stored == probe) {
        return Used(item);
    }
    // Compares cached hashes, so the probe's hash must be up to date already; HashFindKey and
    // HashSet both call HashOf before they get here.
    if (stored == nullptr || stored->hash != probe->hash) {
        return false;
    }
    return SameTextSharing(item, key);
}

struct EventFlagName {
    const char* name;
    uint32_t flag;
};

constexpr EventFlagName kEventFlags[] = {
    {"onData", 0x100},
    {"onDragOut", 0x10000},
    {"onDragOver", 0x8000},
    {"onEnterFrame", 0x2},
    {"onKeyDown", 0x40},
    {"onKeyUp", 0x80},
    {"onLoad", 0x1},
    {"onMouseDown", 0x10},
    {"onMouseMove", 0x8},
    {"onMouseUp", 0x20},
    {"onPress", 0x400},
    {"onRelease", 0x800},
    {"onReleaseOutside", 0x1000},
    {"onRollOut", 0x4000},
    {"onRollOver", 0x2000},
    {"onUnload", 0x4},
    {"onMouseWheel", 0x80000},
};

}  // namespace

// Case matters here, unlike in the table: "onLoad" gives 0x1 and "onload" gives 0. The name must
// not be null.
uint32_t VexEventFlagForMember(const char* name) {
    // Every handler name starts with "on".
    if (name[0] != 'o' || name[1] != 'n') {
        return 0;
    }
    for (const EventFlagName& entry : kEventFlags) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.flag;
        }
    }
    return 0;
}

// Being noexcept matters: without a pool this returns null, and the new expression then yields
// null instead of constructing at address zero.
void* VexNativeHash::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexNativeHash::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

// Rounds the size up to a power of two, 5 becoming 8, because Window masks the hash with capacity
// - 1. Sizes of 1 and below give one slot. No memory is taken until the first member is stored.
VexNativeHash::VexNativeHash(long size) {
    int32_t capacity = 1;
    while (capacity < size && capacity < (1 << 30)) {
        capacity <<= 1;
    }
    mCapacity = capacity;
}

VexNativeHash::~VexNativeHash() {
    FreeEntries();
}

void VexNativeHash::FreeEntries() {
    if (mEntries == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        // The value's count is not dropped here. Callers that still own references must drop them
        // before.
        mEntries[i].value = nullptr;
        mEntries[i].key.~JXStringC();
    }
    VexNonGCFree(mEntries, size_t(mCapacity) * sizeof(VexHashItem));
    mEntries = nullptr;
    mKeysOutsideWindow = 0;
    mKeyHashBits = 0;
}

void VexNativeHash::FirstAllocation() {
    if (mEntries != nullptr) {
        return;
    }
    auto* entries =
        static_cast<VexHashItem*>(VexNonGCAlloc(size_t(mCapacity) * sizeof(VexHashItem)));
    if (entries == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        VexHashItem* item = new (&entries[i]) VexHashItem{JXStringC(), nullptr};
        // Invalidate marks the slot as never used; a key that was merely empty would read as
        // deleted.
        item->key.Invalidate();
    }
    mEntries = entries;
}

const VexHashItem* VexNativeHash::GetItem(int32_t index) const {
    if (mEntries == nullptr || index < 0 || index >= mCapacity) {
        return nullptr;
    }
    return &mEntries[index];
}

void VexNativeHash::Window(uint16_t hash, int32_t& home, int32_t& lo, int32_t& hi) const {
    // Near an edge the window is shifted, not cut, so it keeps its 17 slots when the table has
    // that many. With 64 slots, home 30 gives 22 to 38, home 3 gives 0 to 16 and home 60 gives 47
    // to 63. With 8 slots it is the whole table.
    home = int32_t(hash) & (mCapacity - 1);
    lo = home - kWindowHalf;
    hi = home + kWindowHalf;
    if (lo < 0) {
        lo = 0;
        hi = mCapacity - 1 < kWindowSize - 1 ? mCapacity - 1 : kWindowSize - 1;
    } else if (hi > mCapacity - 1) {
        hi = mCapacity - 1;
        lo = mCapacity - kWindowSize > 0 ? mCapacity - kWindowSize : 0;
    }
}

void VexNativeHash::Set(const JXStringC* key, VexValue* value) {
    // Storing null means removing the member. Null, invalid and empty keys are ignored further
    // down, since an empty key marks a deleted slot.
    if (value == nullptr) {
        Unset(key);
        return;
    }
    if (key == nullptr || !key->IsValid() || key->GetLength() == 0) {
        return;
    }
    // Both special names are handled before FirstAllocation, so a table holding nothing else needs
    // no array.
    if (IsPrototypeName(key)) {
        SetPrototype(value);
        return;
    }
    if (IsProtoName(key)) {
        Set__Proto__(value);
        return;
    }
    FirstAllocation();
    if (mEntries != nullptr) {
        HashSet(key, value);
    }
}

void VexNativeHash::SetIfNotExists(const JXStringC* key, VexValue* value) {
    if (Lookup(key) == nullptr) {
        Set(key, value);
    }
}

void VexNativeHash::Unset(const JXStringC* key) {
    if (key == nullptr || !key->IsValid() || key->GetLength() == 0) {
        return;
    }
    const int32_t index = HashFindKey(key);
    if (index >= 0) {
        VexHashItem& item = mEntries[index];
        // Clear leaves a valid, empty key, which marks the slot deleted, so searches still reach
        // keys stored beyond it. mKeyHashBits and mKeysOutsideWindow are left alone: they may then
        // claim too much, which costs a longer search but hides no key.
        item.key.Clear();
        VexDropCounted(item.value);
        return;
    }
    if (IsPrototypeName(key)) {
        UnsetPrototype();
    } else if (IsProtoName(key)) {
        Unset__Proto__();
    }
}

VexValue* VexNativeHash::Lookup(const JXStringC* key) {
    int32_t slot = -1;
    return LookupRemembering(key, slot);
}

int32_t VexNativeHash::FindSlot(const JXStringC* key) {
    if (key == nullptr || !key->IsValid()) {
        return -1;
    }
    HashOf(key);
    return HashFindKey(key);
}

// Writes the slot just for a hit in the array. For the two special fields, or a miss, it keeps its
// old value, so a read site must check a remembered slot before trusting it.
VexValue* VexNativeHash::LookupRemembering(const JXStringC* key, int32_t& slot) {
    if (key == nullptr || !key->IsValid()) {
        return nullptr;
    }
    HashOf(key);
    if (mEntries != nullptr) {
        const int32_t index = HashFindKey(key);
        if (index >= 0) {
            slot = index;
            return mEntries[index].value;
        }
    }
    if (IsPrototypeName(key)) {
        return mPrototype;
    }
    if (IsProtoName(key)) {
        return mProto;
    }
    return nullptr;
}

int32_t VexNativeHash::FindAnywhere(const JXStringC* key) const {
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (Matches(mEntries[i], key)) {
            return i;
        }
    }
    return -1;
}

int32_t VexNativeHash::HashFindKey(const JXStringC* key) {
    if (mEntries == nullptr || key == nullptr || !key->IsValid()) {
        return -1;
    }
    const uint16_t hash = HashOf(key);
    // A clear bit proves that no key with such a hash was stored, and the search ends without
    // touching a slot. A set bit proves nothing.
    if ((mKeyHashBits & HashBit(hash)) == 0) {
        return -1;
    }
    int32_t home = 0, lo = 0, hi = 0;
    Window(hash, home, lo, hi);
    // HashSet fills the home slot first, and slots do not go back to never used one by one, so an
    // unused home means the key is absent.
    if (NeverUsed(mEntries[home])) {
        return -1;
    }
    if (MatchesSharing(mEntries[home], key)) {
        return home;
    }
    bool sawNeverUsed = false;
    int32_t found = -1;
    // Forward from the home slot, then backward; a never-used slot ends
    // each direction.
    auto scan = [&](int32_t from, int32_t to, int32_t step) {
        for (int32_t i = from; i != to + step; i += step) {
            if (NeverUsed(mEntries[i])) {
                sawNeverUsed = true;
                return;
            }
            if (MatchesSharing(mEntries[i], key)) {
                found = i;
                return;
            }
        }
    };
    if (home + 1 <= hi) {
        scan(home + 1, hi, 1);
    }
    // HashSet goes backward just after finding no never-used slot ahead, so a gap in the forward
    // direction means there is nothing to find behind.
    if (found < 0 && !sawNeverUsed && home - 1 >= lo) {
        scan(home - 1, lo, -1);
    }
    if (found >= 0) {
        return found;
    }
    // A key stored outside its window can only be there when its window
    // was full, which a never-used slot in the window rules out.
    if (!sawNeverUsed && mKeysOutsideWindow > 0) {
        return FindAnywhere(key);
    }
    return -1;
}

void VexNativeHash::StoreAt(int32_t index, const JXStringC* key, VexValue* value) {
    VexHashItem& item = mEntries[index];
    item.key = *key;
    mKeyHashBits |= HashBit(HashOf(key));
    // The old value is overwritten without being released, so the slot must be never used or
    // deleted. A slot in use goes through SetAt.
    value->AddRef();
    item.value = value;
}

void VexNativeHash::SetAt(int32_t index, VexValue* value) {
    VexAssignCounted(mEntries[index].value, value);
}

bool VexNativeHash::DoublingCannotHelp(uint16_t hash, int32_t lo, int32_t hi) const {
    // With 65536 slots the mask keeps all 16 bits of the hash, so a bigger table would give the
    // same home slot.
    if (mCapacity >= kCapacityPastHash) {
        return true;
    }
    if (hi - lo + 1 < kWindowSize) {
        return false;  // a bigger table has a bigger window
    }
    // If all 17 keys share the new key's hash, they would crowd into one window again at any size.
    for (int32_t i = lo; i <= hi; ++i) {
        if (mEntries[i].key.GetHashValue() != hash) {
            return false;
        }
    }
    return true;
}

void VexNativeHash::HashSet(const JXStringC* key, VexValue* value) {
    // Each round either stores the pair and returns or doubles the table and tries again, since
    // home and window change with the capacity.
    for (;;) {
        const uint16_t hash = HashOf(key);
        int32_t home = 0, lo = 0, hi = 0;
        Window(hash, home, lo, hi);
        if (NeverUsed(mEntries[home])) {
            StoreAt(home, key, value);
            return;
        }
        int32_t firstFree = -1;
        if (Deleted(mEntries[home])) {
            firstFree = home;
        } else if (MatchesSharing(mEntries[home], key)) {
            SetAt(home, value);
            return;
        }
        // Forward from the home slot, then backward: a never-used slot takes
        // the pair at once, the first deleted one is remembered.
        bool done = false;
        auto scan = [&](int32_t from, int32_t to, int32_t step) {
            for (int32_t i = from; !done && i != to + step; i += step) {
                if (NeverUsed(mEntries[i])) {
                    StoreAt(i, key, value);
                    done = true;
                } else if (Deleted(mEntries[i])) {
                    if (firstFree < 0) {
                        firstFree = i;
                    }
                } else if (MatchesSharing(mEntries[i], key)) {
                    SetAt(i, value);
                    done = true;
                }
            }
        };
        if (home + 1 <= hi) {
            scan(home + 1, hi, 1);
        }
        if (home - 1 >= lo) {
            scan(home - 1, lo, -1);
        }
        if (done) {
            return;
        }
        // A deleted slot is reused just after the whole window was searched, because the key
        // itself might have been further along.
        if (firstFree >= 0) {
            StoreAt(firstFree, key, value);
            return;
        }
        if (DoublingCannotHelp(hash, lo, hi)) {
            // The key may already sit outside its window.
            const int32_t existing = mKeysOutsideWindow > 0 ? FindAnywhere(key) : -1;
            if (existing >= 0) {
                SetAt(existing, value);
                return;
            }
            for (int32_t i = 0; i < mCapacity; ++i) {
                if (!Used(mEntries[i])) {
                    StoreAt(i, key, value);
                    // The count makes HashFindKey search the whole table when a full window does
                    // not hold the key.
                    ++mKeysOutsideWindow;
                    return;
                }
            }
        }
        const int32_t before = mCapacity;
        Expand();
        if (mCapacity == before) {
            return;  // no memory for a bigger table: the member is dropped
        }
    }
}

void VexNativeHash::Expand() {
    if (mEntries == nullptr || mCapacity >= (1 << 30)) {
        return;
    }
    // The members are hashed into a table of twice the size, and then the two arrays are swapped.
    // Both arrays hold a reference to each value for a while; the old ones are dropped at the end,
    // and the local table's destructor frees the old array. Slot numbers and item pointers taken
    // before this are stale.
    VexNativeHash bigger(long(mCapacity) * 2);
    bigger.FirstAllocation();
    if (bigger.mEntries == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (Used(mEntries[i])) {
            bigger.HashSet(&mEntries[i].key, mEntries[i].value);
        }
    }
    VexHashItem* oldEntries = mEntries;
    const int32_t oldCapacity = mCapacity;
    mEntries = bigger.mEntries;
    mCapacity = bigger.mCapacity;
    // mKeyHashBits needs no copy, because the keys are the same and their bits are already set.
    mKeysOutsideWindow = bigger.mKeysOutsideWindow;
    bigger.mEntries = oldEntries;
    bigger.mCapacity = oldCapacity;
    bigger.mKeysOutsideWindow = 0;
    // Dropping the old array's references leaves every value with the
    // count it had.
    bigger.DestroyGCPointers();
}

void VexNativeHash::SetPrototype(VexValue* value) {
    VexAssignCounted(mPrototype, value);
}

void VexNativeHash::Set__Proto__(VexValue* value) {
    VexAssignCounted(mProto, value);
}

void VexNativeHash::UnsetPrototype() {
    VexDropCounted(mPrototype);
}

void VexNativeHash::Unset__Proto__() {
    VexDropCounted(mProto);
}

VexHashItem* VexNativeHash::GetFirstItem() {
    if (mEntries == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (Used(mEntries[i])) {
            return &mEntries[i];
        }
    }
    return nullptr;
}

// Works out the index from the pointer, so the item must belong to the current array. Removing
// members during a walk moves nothing, but adding one can replace the array.
VexHashItem* VexNativeHash::GetNextItem(VexHashItem* item) {
    if (mEntries == nullptr || item == nullptr) {
        return nullptr;
    }
    for (int32_t i = int32_t(item - mEntries) + 1; i < mCapacity; ++i) {
        if (Used(mEntries[i])) {
            return &mEntries[i];
        }
    }
    return nullptr;
}

void VexNativeHash::UpdateObjectMethods(VexValue* owner, const JXStringC* name, int removing) {
    if (owner == nullptr || name == nullptr || owner->isCIH(true)) {
        return;
    }
    const uint32_t flag = VexEventFlagForMember(name->c_str());
    if (flag == 0) {
        return;
    }
    // Adding "onPress" sets bit 0x400 and removing it clears that bit again; other members do not
    // get this far.
    mEventFlags = removing != 0 ? (mEventFlags & ~flag) : (mEventFlags | flag);
}

void VexNativeHash::RegisterReferences(VexGCMarker& marker) {
    // Every value this table refers to has to be visited, so a new field holding one must be added
    // here as well.
    marker.Visit(mProto);
    marker.Visit(mPrototype);
    if (mEntries == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (Used(mEntries[i])) {
            marker.Visit(mEntries[i].value);
        }
    }
}

// Drops the references but keeps the keys and the array, so this ends a table's use and does not
// empty it for new members.
void VexNativeHash::DestroyGCPointers() {
    UnsetPrototype();
    Unset__Proto__();
    if (mEntries != nullptr) {
        for (int32_t i = 0; i < mCapacity; ++i) {
            VexDropCounted(mEntries[i].value);
        }
    }
    mEventFlags = 0;
}

// Empties the array for reuse without giving its memory back. The prototype and __proto__ fields
// are not touched.
void VexNativeHash::ClearKeepingSlots() {
    if (mEntries != nullptr) {
        for (int32_t i = 0; i < mCapacity; ++i) {
            // A never-used slot has nothing to give back.
            if (NeverUsed(mEntries[i]) && mEntries[i].value == nullptr) {
                continue;
            }
            mEntries[i].key.Invalidate();
            VexDropCounted(mEntries[i].value);
        }
    }
    // Both can start from zero, since every slot now counts as never used.
    mKeysOutsideWindow = 0;
    mKeyHashBits = 0;
    mEventFlags = 0;
}

bool VexNativeHash::HoldsOnlyPlainValues() const {
    if (mProto != nullptr || mPrototype != nullptr) {
        return false;
    }
    if (mEntries == nullptr) {
        return true;
    }
    for (int32_t i = 0; i < mCapacity; ++i) {
        const VexValue* value = mEntries[i].value;
        // Deleted and never-used slots hold no value and do not count against the table.
        if (value == nullptr || value->isUndefined()) {
            continue;
        }
        switch (value->getVtblIndex()) {
            case kVexKindInteger:
            case kVexKindFloat:
            case kVexKindBoolean:
            case kVexKindString:
                break;
            default:
                return false;
        }
    }
    return true;
}

void VexNativeHash::ClearData() {
    UnsetPrototype();
    Unset__Proto__();
    if (mEntries != nullptr) {
        for (int32_t i = 0; i < mCapacity; ++i) {
            mEntries[i].key.Invalidate();
            VexDropCounted(mEntries[i].value);
        }
    }
    // Comes after the loop because it frees the slots without releasing their values. The capacity
    // is kept, so the next Set allocates an array of the same size.
    FreeEntries();
    mEventFlags = 0;
}
