/*
 * Implements the script array: the native methods scripts call, the table that names them, and the
 * element storage underneath. A member read goes through objectMemberLookup, which tries the
 * method table, then a numeric index, then ordinary members. A write goes through objectMemberSet,
 * which sends numeric names to set and leaves other names to the caller. The methods check that
 * `this` is an array, convert their arguments and work through set, get, Splice and the Take
 * functions. Each filled slot owns one counted reference, and an empty slot is null and reads as
 * undefined. Method values are shared by all arrays through gMethods until CleanNativeFunctions
 * drops them.
 */
#include "ui/vex/VexArray.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexScalars.h"

namespace {

VexValue* Undefined() {
    return gpUndefinedValue;
}

VexValue* OrUndefined(VexValue* value) {
    return value != nullptr ? value : Undefined();
}

// Used on arguments as well as on `this`. A native method can be reached with another kind of
// `this`, so the callers test for null and answer undefined.
VexArray* ThisArray(VexValue* thisValue) {
    return thisValue != nullptr && thisValue->isArray() ? static_cast<VexArray*>(thisValue)
                                                        : nullptr;
}

// A merge sort: any compare function, even one that contradicts itself,
// keeps it inside the array.
template <class Compare>
void MergeSort(std::vector<VexValue*>& items, Compare compare) {
    std::vector<VexValue*> scratch(items.size());
    // Runs of `width` sorted items are merged pairwise into `scratch`, then the two vectors swap
    // roles. With 5 items the widths are 1, 2 and 4; in the last pass the run 0-3 meets the single
    // item 4. The std::min calls cut short a run that would pass the end.
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t a = lo;
            size_t b = mid;
            size_t out = lo;
            while (a < mid && b < hi) {
                // The right item goes first only when it compares strictly less, so equal items
                // keep their order. A compare that keeps answering 0 therefore leaves each merge
                // as left run, then right run.
                scratch[out++] = compare(items[b], items[a]) < 0 ? items[b++] : items[a++];
            }
            while (a < mid) {
                scratch[out++] = items[a++];
            }
            while (b < hi) {
                scratch[out++] = items[b++];
            }
        }
        items.swap(scratch);
    }
}

// Orders by the bytes of the texts, not by numeric value: "10" comes before "9".
int CompareTexts(VexValue* a, VexValue* b) {
    JXStringC ta;
    JXStringC tb;
    OrUndefined(a)->toString(ta);
    OrUndefined(b)->toString(tb);
    return std::strcmp(ta.c_str(), tb.c_str());
}

// Sorts `array` in place by `compare`, holding a reference to every element
// while script code may run.
template <class Compare>
void SortArray(VexArray* array, Compare compare) {
    std::vector<VexValue*> items;
    for (int32_t i = 0; i < array->GetLength(); ++i) {
        VexValue* element = array->get(i);
        element->AddRef();
        items.push_back(element);
    }
    MergeSort(items, compare);
    // The compare function may have changed the array's length. If 5 elements were collected and 3
    // slots remain, only the first 3 sorted items are written back.
    const int32_t length = std::min<int32_t>(array->GetLength(), int32_t(items.size()));
    for (int32_t i = 0; i < length; ++i) {
        array->SetAt(i, items[size_t(i)]);
    }
    // The extra references must last until every slot is written. SetAt replaces the element a
    // slot held, and that element may be due in a later slot.
    for (VexValue* item : items) {
        item->Release();
    }
}

// Builds a new array and leaves `this` unchanged. An array argument is opened one level only: [1]
// with the arguments [2, [3]] and 4 gives 1, 2, [3], 4.
VexValue* Method_concat(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    VexArray* result = new VexArray();
    int32_t n = 0;
    for (int32_t i = 0; i < self->GetLength(); ++i) {
        result->set(n++, self->get(i));
    }
    for (int i = 0; i < argCount; ++i) {
        VexValue* argument = VexNativeArgument(i, argCount);
        if (VexArray* other = ThisArray(argument)) {
            for (int32_t j = 0; j < other->GetLength(); ++j) {
                result->set(n++, other->get(j));
            }
        } else {
            result->set(n++, argument);
        }
    }
    return result;
}

// Also serves as toString, which MethodValue maps here; called without arguments it joins with a
// comma.
VexValue* Method_join(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    JXStringC separator(",");
    if (argCount > 0) {
        VexNativeArgument(0, argCount)->toString(separator);
    }
    JXStringC text;
    self->toString(text, separator.c_str());
    VexString* result = VexString::Create();
    result->GetString() = text;
    return result;
}

VexValue* Method_pop(VexValue* thisValue, int) {
    VexArray* self = ThisArray(thisValue);
    return self != nullptr ? self->TakeLast() : Undefined();
}

VexValue* Method_shift(VexValue* thisValue, int) {
    VexArray* self = ThisArray(thisValue);
    return self != nullptr ? self->TakeFirst() : Undefined();
}

VexValue* Method_push(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    for (int i = 0; i < argCount; ++i) {
        // The length is read again for each argument because set has just raised it. Once the
        // array holds kMaxArrayIndex elements, set ignores the write and the returned length stays
        // the same.
        self->set(self->GetLength(), VexNativeArgument(i, argCount));
    }
    return VexInteger::Create(self->GetLength());
}

VexValue* Method_unshift(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    std::vector<VexValue*> items;
    for (int i = 0; i < argCount; ++i) {
        items.push_back(VexNativeArgument(i, argCount));
    }
    // One insertion at the front keeps the argument order: adding a and b to [c] gives [a, b, c].
    // Inserting them one at a time would reverse them.
    self->Splice(0, 0, items.data(), int32_t(items.size()));
    return VexInteger::Create(self->GetLength());
}

VexValue* Method_reverse(VexValue* thisValue, int) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    self->Reverse();
    return self;
}

VexValue* Method_sort(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    VexValue* function = argCount > 0 ? VexNativeArgument(0, argCount) : nullptr;
    const bool scripted =
        function != nullptr && (function->isScriptFunction() || function->isNativeFunction());
    // Script code run by the compare function may drop the other references to this array, so one
    // is held for the whole sort. `function` is held for the same reason.
    self->AddRef();
    if (scripted) {
        VexValue* context = function->isScriptFunction()
                                ? static_cast<VexScriptFunctionBase*>(function)->GetDefiningClip()
                                : nullptr;
        function->AddRef();
        VexActionInterpreter& vm = gVexActionInterpreter;
        SortArray(self, [&](VexValue* a, VexValue* b) {
            // After an exception or an abort no more script runs. The rest of the merge sees only
            // equal items and finishes quickly, and the elements still go back into the array.
            if (vm.PendingException() != nullptr || vm.Aborting()) {
                return 0;
            }
            // The depth before the call serves twice: it shows whether the call left a result to
            // read, and it is the level to return to, so repeated compares cannot pile values up
            // on the stack.
            const int before = vm.stackCount();
            // Pushed in reverse, so that `a` lies on top of the stack when the call starts.
            vm.stackPush(b);
            vm.stackPush(a);
            vm.callFunction(OrUndefined(context), function, 2);
            int order = 0;
            if (vm.stackCount() > before) {
                order = OrUndefined(vm.stackAt(0))->toInteger();
            }
            vm.Values().PopTo(before);
            return order;
        });
        function->Release();
    } else {
        // A first argument that is not a function sorts as without one.
        SortArray(self, CompareTexts);
    }
    self->Release();
    return Undefined();
}

VexValue* Method_sortOn(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr || argCount < 1) {
        return Undefined();
    }
    JXStringC field;
    VexNativeArgument(0, argCount)->toString(field);
    // The argument serves as a member name for object elements and as an index for array elements.
    // A text that does not start with a number gives index 0.
    const int index = std::atoi(field.c_str());
    // Pairs of different kinds, and objects where either one lacks the field, count as equal.
    // Fields are compared as texts, even when they hold numbers.
    SortArray(self, [&](VexValue* a, VexValue* b) {
        if (a->isObject() && b->isObject()) {
            VexValue* fa = a->GetNativeHashVirtual()->Lookup(&field);
            VexValue* fb = b->GetNativeHashVirtual()->Lookup(&field);
            return fa != nullptr && fb != nullptr ? CompareTexts(fa, fb) : 0;
        }
        if (a->isArray() && b->isArray()) {
            return CompareTexts(static_cast<VexArray*>(a)->get(index),
                                static_cast<VexArray*>(b)->get(index));
        }
        return 0;
    });
    return Undefined();
}

VexValue* Method_splice(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr || argCount < 1) {
        return Undefined();
    }
    const int32_t length = self->GetLength();
    // A negative start counts from the end: with 5 elements, -2 becomes 3, and without a count the
    // 2 elements from there on are removed. A start still negative after that, such as -7, changes
    // nothing and returns undefined. The 64-bit type keeps these sums from overflowing.
    int64_t start = VexNativeArgument(0, argCount)->toInteger();
    if (start < 0) {
        start += length;
    }
    if (start < 0) {
        return Undefined();
    }
    int64_t count = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : length - start;
    if (count < 0) {
        count = 0;
    }
    // Splice rejects a range that leaves the array, so the count is cut to what lies after
    // `start`. Past the end there is nothing to remove.
    if (start >= length) {
        count = 0;
    } else if (count > length - start) {
        count = length - start;
    }
    std::vector<VexValue*> items;
    for (int i = 2; i < argCount; ++i) {
        items.push_back(VexNativeArgument(i, argCount));
    }
    // A start past the length appends the inserted items.
    const int32_t at = start > length ? length : int32_t(start);
    self->Splice(at, int32_t(count), items.data(), int32_t(items.size()));
    return self;
}

VexValue* Method_slice(VexValue* thisValue, int argCount) {
    VexArray* self = ThisArray(thisValue);
    if (self == nullptr) {
        return Undefined();
    }
    const int64_t length = self->GetLength();
    int64_t start = argCount > 0 ? VexNativeArgument(0, argCount)->toInteger() : 0;
    int64_t end = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : length;
    if (start < 0) {
        start += length;
    }
    if (end < 0) {
        end += length;
    }
    if (end > length) {
        end = length;
    }
    // `end` has already been cut to the length, so a start beyond the length lands here too and
    // gives undefined, while start equal to end gives an empty array. With 5 elements, a start of
    // -2 alone copies elements 3 and 4.
    if (start > end || start < 0 || end < 0) {
        return Undefined();
    }
    VexArray* result = new VexArray();
    for (int64_t i = start; i < end; ++i) {
        result->set(int32_t(i - start), self->get(int32_t(i)));
    }
    return result;
}

// Each value is the position of the name in gMethods plus one, so the two lists must keep the same
// order. 0 is left to mean that a name is not in the table.
enum ArrayMember {
    kLength = 1,
    kConcat,
    kJoin,
    kPop,
    kPush,
    kShift,
    kUnshift,
    kReverse,
    kSort,
    kSplice,
    kSlice,
    kSortOn,
    kToString,
};

VexSharedMethod gMethods[] = {
    {"length", nullptr, nullptr},         {"concat", Method_concat, nullptr},
    {"join", Method_join, nullptr},       {"pop", Method_pop, nullptr},
    {"push", Method_push, nullptr},       {"shift", Method_shift, nullptr},
    {"unshift", Method_unshift, nullptr}, {"reverse", Method_reverse, nullptr},
    {"sort", Method_sort, nullptr},       {"splice", Method_splice, nullptr},
    {"slice", Method_slice, nullptr},     {"sortOn", Method_sortOn, nullptr},
    {"toString", Method_join, nullptr},
};

// MethodNamed keeps a member code + 1 in five bits.
static_assert(sizeof(gMethods) / sizeof(gMethods[0]) + 1 < 32);

int MemberCode(const char* name) {
    for (size_t i = 0; i < sizeof(gMethods) / sizeof(gMethods[0]); ++i) {
        // Comparing the first characters avoids a strcmp call for most entries that do not match.
        if (gMethods[i].name[0] == name[0] && std::strcmp(gMethods[i].name, name) == 0) {
            return int(i) + 1;
        }
    }
    return 0;
}

// `code` must be a method's code, from kConcat up. The callers deal with 0 and kLength first,
// since kLength has no function in the table.
VexValue* MethodValue(int code) {
    VexSharedMethod& slot = gMethods[code - 1];
    if (code == kToString) {
        return MethodValue(kJoin);
    }
    VexValue* value = slot.Get();
    return value != nullptr ? value : Undefined();
}

// The element index a whole member name spells in base 10, or -1.
int64_t ParseIndex(const char* name) {
    if (name[0] == 0) {
        return -1;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good index. The test of `end` refuses names such as "12a", where digits are only
    // the beginning.
    errno = 0;
    const long long value = std::strtoll(name, &end, 10);
    if (*end != 0 || errno != 0) {
        return -1;
    }
    return value;
}

}  // namespace

VexArray::VexArray() : VexObject(kVexKindArray, 8) {}

VexArray::VexArray(int n, VexValue** values)
    // A table of 0 slots could take no named member: at least 4.
    : VexObject(kVexKindArray, n < 4 ? 4 : n) {
    for (int i = 0; i < n; ++i) {
        set(i, values[i]);
    }
}

// Grows to the next power of two from 8 up, so a request for 9 slots gives 16. When the allocation
// fails the old block stays in place, and callers must compare mCapacity with what they asked for.
void VexArray::_reserve(int32_t n) {
    if (mCapacity >= n) {
        return;
    }
    int32_t capacity = 8;
    while (capacity < n) {
        capacity *= 2;
    }
    const size_t bytes = size_t(capacity) * sizeof(VexValue*);
    VexValue** elements = static_cast<VexValue**>(VexNonGCAlloc(bytes));
    if (elements == nullptr) {
        return;
    }
    // The held elements are copied over; only the slots past them start
    // empty.
    size_t kept = 0;
    if (mElements != nullptr) {
        kept = size_t(mLength) * sizeof(VexValue*);
        std::memcpy(elements, mElements, kept);
        VexNonGCFree(mElements, size_t(mCapacity) * sizeof(VexValue*));
    }
    // Slots past the length must be null, because SetAt treats whatever a slot holds as a
    // reference to replace.
    std::memset(reinterpret_cast<unsigned char*>(elements) + kept, 0, bytes - kept);
    mElements = elements;
    mCapacity = capacity;
}

// Writing past the end leaves the slots between empty: set(5, v) on an empty array gives length 6,
// and slots 0 to 4 read as undefined. An index out of range or a failed allocation drops the
// write.
void VexArray::set(int32_t i, VexValue* v) {
    if (i < 0 || i >= kMaxArrayIndex) {
        return;
    }
    _reserve(i + 1);
    if (i >= mCapacity) {
        return;
    }
    SetAt(i, OrUndefined(v));
    if (i >= mLength) {
        mLength = i + 1;
    }
}

VexValue* VexArray::get(int32_t i) const {
    if (i < 0 || i >= mLength || mElements[i] == nullptr) {
        return Undefined();
    }
    return mElements[i];
}

// The bound is the capacity, not the length, because set fills a new slot before it raises
// mLength. This function does not change the length.
void VexArray::SetAt(int32_t i, VexValue* v) {
    if (i < 0 || i >= mCapacity) {
        return;
    }
    VexAssignCounted(mElements[i], v);
}

void VexArray::toString(JXStringC& out, const char* separator) const {
    // Clearing comes before the recursion test because the caller reuses one text for all
    // elements. Otherwise the previous element's text would appear again where the array recurs.
    // With a = [1, a, 2] the result is "1,,2".
    out.Clear();
    if (mJoining) {
        return;  // the array contains itself: no text where it recurs
    }
    mJoining = true;
    JXStringC text;
    for (int32_t i = 0; i < mLength; ++i) {
        if (i > 0) {
            out += separator;
        }
        if (mElements[i] != nullptr) {
            if (mElements[i]->isArray()) {
                // Nested arrays are joined with a comma whatever separator the outer call was
                // given.
                static_cast<const VexArray*>(mElements[i])->toString(text, ",");
            } else {
                mElements[i]->toString(text);
            }
            out += text;
        }
    }
    mJoining = false;
}

VexValue* VexArray::MethodNamed(const JXStringC& name) {
    if (!name.IsValid()) {
        return nullptr;
    }
    // The name's member code, worked out once per text record and kept in
    // bits 3-7 of its facts byte as code + 1 (the interpreter's name reads
    // keep bits 0-2 there).
    constexpr int kCodeShift = 3;
    // A stored 0 means not looked up yet, and 1 means looked up but not an array member. For
    // "push" the code is 5, so 6 is stored and the byte gains 6 << 3 = 48. The mask keeps the low
    // three bits as they were.
    const uint8_t facts = name.GetTextFacts();
    int code = (facts >> kCodeShift) - 1;
    if (code < 0) {
        code = MemberCode(name.c_str());
        name.SetTextFacts(uint8_t((facts & ((1u << kCodeShift) - 1)) | ((code + 1) << kCodeShift)));
    }
    // "length" gives null here because its value belongs to one array and cannot be shared;
    // objectMemberLookup answers it.
    return code > kLength ? MethodValue(code) : nullptr;
}

VexValue* VexArray::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    if (target != nullptr) {
        const int code = MemberCode(name->c_str());
        if (code == kLength) {
            return VexInteger::Create(mLength);
        }
        if (code != 0) {
            return MethodValue(code);
        }
        const int64_t index = ParseIndex(name->c_str());
        // An index beyond the length still ends the search here, with undefined from get. Names of
        // kMaxArrayIndex and above go on to the ordinary members, where objectMemberSet leaves
        // them.
        if (index >= 0 && index < kMaxArrayIndex) {
            return get(int32_t(index));
        }
    }
    VexValue* member = mHash.Lookup(name);
    return member != nullptr ? member : VexObject::objectMemberLookup(target, name);
}

int VexArray::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (name == nullptr || !name->IsValid()) {
        return 0;
    }
    const char* text = name->c_str();
    const long index = std::strtol(text, nullptr, 10);
    // strtol gives 0 both for "0" and for a name without digits, so the first character tells them
    // apart. A name like "color" returns 0 here and is not stored as an element.
    if (index == 0 && text[0] != '0') {
        return 0;
    }
    if (index >= kMaxArrayIndex) {
        return 0;  // stored as an ordinary member
    }
    set(int32_t(index), OrUndefined(value));
    return 1;
}

void VexArray::RegisterReferences(VexGCMarker& marker) {
    mHash.RegisterReferences(marker);
    for (int32_t i = 0; i < mLength; ++i) {
        marker.Visit(mElements[i]);
    }
}

void VexArray::DestroyGCPointers() {
    mHash.DestroyGCPointers();
    // The fields are emptied before any element is released. A release that leads back to this
    // array then finds it empty, and a second call has no elements to release or free.
    VexValue** elements = mElements;
    const int32_t capacity = mCapacity;
    const int32_t length = mLength;
    mElements = nullptr;
    mCapacity = 0;
    mLength = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (elements[i] != nullptr) {
            elements[i]->Release();
        }
    }
    if (elements != nullptr) {
        VexNonGCFree(elements, size_t(capacity) * sizeof(VexValue*));
    }
}

VexValue* VexArray::TakeLast() {
    if (mLength == 0) {
        return Undefined();
    }
    --mLength;
    VexValue* value = mElements[mLength];
    // The slot is cleared without a release because its reference passes to the caller.
    mElements[mLength] = nullptr;
    return OrUndefined(value);
}

VexValue* VexArray::TakeFirst() {
    if (mLength == 0) {
        return Undefined();
    }
    VexValue* value = mElements[0];
    std::memmove(mElements, mElements + 1, size_t(mLength - 1) * sizeof(VexValue*));
    --mLength;
    // After the move the last pointer stands in two slots. Clearing the old one keeps a single
    // owner for its reference.
    mElements[mLength] = nullptr;
    return OrUndefined(value);
}

void VexArray::Reverse() {
    for (int32_t i = 0, j = mLength - 1; i < j; ++i, --j) {
        std::swap(mElements[i], mElements[j]);
    }
}

// `items` must not contain null. With 5 elements, start 1, count 3 and one item, the tail is 1 and
// the new length 3: element 4 moves to slot 2, slots 3 and 4 are cleared, and the item goes into
// slot 1.
void VexArray::Splice(int32_t start, int32_t count, VexValue** items, int32_t itemCount) {
    if (start < 0 || start > mLength || count < 0 || count > mLength - start) {
        return;
    }
    for (int32_t i = 0; i < itemCount; ++i) {
        items[i]->AddRef();  // an item may be one of the removed elements
    }
    for (int32_t i = start; i < start + count; ++i) {
        VexDropCounted(mElements[i]);
    }
    const int32_t tail = mLength - start - count;
    // Computed in 64 bits so that the sum cannot overflow before it is checked against the limit.
    const int64_t newLength = int64_t(mLength) - count + itemCount;
    if (newLength > kMaxArrayIndex) {
        for (int32_t i = 0; i < itemCount; ++i) {
            items[i]->Release();
        }
        return;
    }
    _reserve(int32_t(newLength));
    if (mCapacity < newLength) {
        for (int32_t i = 0; i < itemCount; ++i) {
            items[i]->Release();
        }
        return;
    }
    // The tail must move before the items are written, or they would overwrite it when the array
    // grows. memmove is needed because the two ranges can overlap.
    std::memmove(mElements + start + itemCount, mElements + start + count,
                 size_t(tail) * sizeof(VexValue*));
    for (int32_t i = int32_t(newLength); i < mLength; ++i) {
        mElements[i] = nullptr;
    }
    for (int32_t i = 0; i < itemCount; ++i) {
        // A plain store, not SetAt: the slot may still hold a stale copy of a pointer that moved
        // with the tail, and releasing that would take away a reference the moved slot owns.
        mElements[start + i] = items[i];  // the reference taken above
    }
    mLength = int32_t(newLength);
}

// The table is shared, so this drops the method values for all arrays at once, not for a single
// one.
void VexArray::CleanNativeFunctions() {
    for (VexSharedMethod& slot : gMethods) {
        slot.Drop();
    }
}
