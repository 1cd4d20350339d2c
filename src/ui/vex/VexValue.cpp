/*
 * Implements what script values share: construction, reference counting, deletion and conversion
 * to integer, float, boolean and text. A header word packs the kind, the reference count and the
 * lifetime flags, and the conversions switch on the kind to reach the concrete class. When the
 * last reference goes, a value is deleted at once, left alone, or queued in gpValuesToRelease,
 * depending on those flags. String conversions parse under a fixed "C" locale, so results do not
 * vary with the process settings.
 */
#include "ui/vex/VexValue.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/vex/JXStringC.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexDate.h"
#include "ui/vex/VexError.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexStringObject.h"
#include "ui/vex/VexValueVector.h"

// While true, a garbage-collected value whose count drops to 0 is not deleted by
// ReleaseLastReference.
bool VexValue::sbSuspendRefcountDeletions = false;

namespace {

// The "C" locale for number parsing, whatever the process locale is.
locale_t CLocale() {
    // Created on first use and kept for the life of the process, so parsing does not build a
    // locale each time.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Needed where long is wider than 32 bits: "3000000000" parses to 3000000000 there and comes out
// as 2147483647.
int32_t ClampToInt32(long value) {
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return int32_t(value);
}

// Truncation toward zero that saturates at the 32-bit limits, NaN giving
// the lowest value, as the console's conversion does.
int32_t SaturatingFloatToInt(double value) {
    if (std::isnan(value)) {
        return INT32_MIN;
    }
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined in C++. Values inside them truncate: 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(value);
}

// No end pointer is taken, so trailing text is ignored and text without leading digits gives 0:
// "12px" is 12 and "px" is 0.
long ParseLong(const char* text, int base) {
    errno = 0;
    return strtol_l(text, nullptr, base, CLocale());
}

// Accepts only a lowercase x directly after a leading 0, with something following. "0x1F"
// qualifies; "0x", "0X1F" and "-0x1F" do not.
bool HasHexPrefix(const char* text) {
    return std::strlen(text) > 2 && text[0] == '0' && text[1] == 'x';
}

void FormatFloat(float value, JXStringC& out) {
    const double wide = value;
    if (!std::isnan(wide) && !std::isinf(wide) && std::fmod(wide, 1.0) == 0.0) {
        out.Format("%d", SaturatingFloatToInt(wide));
        return;
    }
    char buffer[400];
    // std::to_chars ignores the locale and writes no terminator, so one byte is held back for the
    // zero stored below. The largest float has 39 integer digits, which fits easily.
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer) - 1, wide, std::chars_format::fixed, 6);
    *result.ptr = 0;
    out = buffer;
}

}  // namespace

// Null text gives 0. The value is parsed as a double and checked against the largest finite float
// before narrowing, so "1e39" becomes infinity instead of an out-of-range cast.
float Vex_atoff(const char* text) {
    if (text == nullptr) {
        return 0.0f;
    }
    const double value = strtod_l(text, nullptr, CLocale());
    if (value > 3.4028234663852886e38) {
        return INFINITY;
    }
    if (value < -3.4028234663852886e38) {
        return -INFINITY;
    }
    return float(value);
}

VexValue::VexValue(VexVirtualFunctionTable_Indices kind) {
    mHeader = uint32_t(kind) & kKindMask;
    mHeader |= kDeferredReleaseBit | kDefinedBit;
    // Prototypes and script functions are not queued at creation; other kinds are, provided the
    // release list exists.
    if (kind != kVexKindPrototype && kind != kVexKindScriptFunction1 &&
        kind != kVexKindScriptFunction2) {
        if (gpValuesToRelease != nullptr) {
            // Marks the value as already queued, so that ReleaseLastReference does not push it a
            // second time.
            SetReleaseAtEnd();
            gpValuesToRelease->PushValue(this);
        }
    }
}

// Sets neither the deferred-release flag nor a place in the release list, unlike the constructor
// above.
VexValue::VexValue(VexVirtualFunctionTable_Indices kind, CIHOnly) {
    mHeader = (uint32_t(kind) & kKindMask) | kDefinedBit;
}

VexValue::~VexValue() = default;

// A count outside 0 to kMaxRefCount is pinned at the maximum and the value becomes permanent. This
// also keeps the count from spilling into the neighbouring header bits, which are preserved.
void VexValue::setRefCount(int count) {
    if (count > kMaxRefCount || count < 0) {
        count = kMaxRefCount;
        mHeader |= kPermanentBit;
    }
    mHeader = (mHeader & ~kRefCountMask) | (uint32_t(count) << kRefCountShift);
}

void VexValue::incGCRoot() {
    // Stops at the maximum instead of overflowing its field; decGCRoot likewise stops at 0.
    if (getGCRoot() < kMaxGCRoot) {
        setGCRoot(getGCRoot() + 1);
    }
}

void VexValue::decGCRoot() {
    if (getGCRoot() > 0) {
        setGCRoot(getGCRoot() - 1);
    }
}

void VexValue::CountedAddRef() {
    AddRefPlain();
}

void VexValue::CountedRelease() {
    ReleasePlain();
}

// Drops one reference and, if it was the last, decides the value's fate. The order of the tests
// matters: suspension and permanence must be ruled out before any path that deletes or queues.
void VexValue::ReleaseLastReference() {
    const int count = getRefCount();
    // A count of 0 becomes 4095 and permanent: an over-release never frees
    // a value twice.
    setRefCount(count - 1);
    // `count` is the value before the decrement, so 1 means the last reference has just gone. A
    // count of 2 is now 1 and the value lives on.
    if (count != 1) {
        return;
    }
    if (sbSuspendRefcountDeletions && IsGarbageCollected()) {
        return;
    }
    if (getIsPermanent()) {
        // Restores the full count, so a permanent value does not stay at 0.
        setRefCount(kMaxRefCount);
        return;
    }
    if (!getDeferredRelease()) {
        ForceDelete();
        return;
    }
    // Already in the release list, so pushing it again would list it twice.
    if (getReleaseAtEnd()) {
        return;
    }
    // With no list, or a full one, deletion cannot be put off and happens immediately below.
    if (gpValuesToRelease != nullptr && !gpValuesToRelease->IsVectorFull()) {
        SetReleaseAtEnd();
        gpValuesToRelease->PushValue(this);
        return;
    }
    ForceDelete();
}

// The two hooks run while the object is still whole, so they can use its members. DeleteThis must
// come last, and nothing may touch the value after it.
void VexValue::ForceDelete() {
    PreDestroy();
    DestroyGCPointers();
    DeleteThis();
}

VexNativeHash* VexValue::GetNativeHashVirtual() {
    return nullptr;
}

bool VexValue::ContainsNativeHashVirtual() const {
    return false;
}

bool VexValue::getHasClass() const {
    return false;
}

void VexValue::setHasClass(int) {}

// Null means the name is not answered here, which differs from returning the undefined value for a
// known but unset member.
VexValue* VexValue::objectMemberLookup(VexValue*, const JXStringC*) {
    return nullptr;
}

// 0 reports that the name was not handled.
int VexValue::objectMemberSet(VexValue*, const JXStringC*, VexValue*) {
    return 0;
}

void VexValue::DeleteThis() {
    delete this;
}

void VexValue::PreDestroy() {}

void VexValue::DestroyGCPointers() {}

bool VexValue::IsGarbageCollected() const {
    return false;
}

void VexValue::RegisterReferences(VexGCMarker&) {}

bool VexValue::isCIH(bool evenUndefined) const {
    // The range test relies on the kinds from kVexKindShapeInstance to
    // kVexKindLoadingMovieInstance being numbered consecutively; renumbering them changes the
    // answer.
    const int kind = getVtblIndex();
    return (evenUndefined || getIsDefined()) && kind >= kVexKindShapeInstance &&
           kind <= kVexKindLoadingMovieInstance;
}

bool VexValue::CanCreateScriptObject() const {
    // Kinds are listed by number, so a renumbered kind must be updated here, and a new one answers
    // false until it is added.
    switch (getVtblIndex()) {
        case 1:
        case 9:
        case 21:
        case 22:
        case 26:
        case 27:
        case 29:
        case 30:
        case 33:
        case 35:
        case 36:
        case 41:
        case 42:
        case 43:
        case 44:
            return true;
        default:
            return false;
    }
}

// Gives other files the same saturating conversion that toInteger uses for floats.
int32_t VexFloatToInt(double value) {
    return SaturatingFloatToInt(value);
}

// Undefined gives 0. Kinds without a numeric reading give 0 if isNone holds and 1 otherwise.
int32_t VexValue::toInteger() const {
    if (!getIsDefined()) {
        return 0;
    }
    switch (getVtblIndex()) {
        case kVexKindFloat:
            return SaturatingFloatToInt(static_cast<const VexFloat*>(this)->GetFloat());
        case kVexKindBoolean:
            return static_cast<const VexBoolean*>(this)->GetBool() ? 1 : 0;
        case kVexKindInteger:
            return static_cast<const VexInteger*>(this)->GetInt();
        case kVexKindString:
        case kVexKindStringObject: {
            JXStringC text;
            toString(text);
            // The base is chosen explicitly, so a leading zero does not mean octal: "010" is 10,
            // "0x1F" is 31 and "12.7" is 12.
            return ClampToInt32(ParseLong(text.c_str(), HasHexPrefix(text.c_str()) ? 16 : 10));
        }
        default:
            return isNone() ? 0 : 1;
    }
}

float VexValue::toFloat() const {
    if (!getIsDefined()) {
        return 0.0f;
    }
    switch (getVtblIndex()) {
        case kVexKindFloat:
            return static_cast<const VexFloat*>(this)->GetFloat();
        case kVexKindBoolean:
            return static_cast<const VexBoolean*>(this)->GetBool() ? 1.0f : 0.0f;
        case kVexKindInteger:
            // A float holds integers exactly only up to 16777216 in general; 16777217 becomes
            // 16777216.
            return float(static_cast<const VexInteger*>(this)->GetInt());
        case kVexKindString:
        case kVexKindStringObject: {
            JXStringC text;
            toString(text);
            return Vex_atoff(text.c_str());
        }
        default:
            return isNone() ? 0.0f : 1.0f;
    }
}

bool VexValue::toBool() const {
    switch (getVtblIndex()) {
        case kVexKindFloat:
            // Written as a negated equality, under which NaN counts as true.
            return !(static_cast<const VexFloat*>(this)->GetFloat() == 0.0f);
        case kVexKindBoolean:
            return static_cast<const VexBoolean*>(this)->GetBool();
        case kVexKindInteger:
            return static_cast<const VexInteger*>(this)->GetInt() != 0;
        case kVexKindString:
        case kVexKindStringObject: {
            JXStringC text;
            toString(text);
            // In version 7 any non-empty text is true, even "0" or "false". In other versions the
            // text is read as a number, so "0", "false" and "true" are all false while "0x10" is
            // true.
            if (VexGetSwfVersion() == 7) {
                return !text.IsEmpty();
            }
            if (HasHexPrefix(text.c_str())) {
                return ParseLong(text.c_str(), 16) != 0;
            }
            return Vex_atoff(text.c_str()) != 0.0f;
        }
        default:
            return !isNone();
    }
}

// Works in stages: fixed texts and simple values in the switch, then classes that build their own
// text, then the runtime hook, and last a generic label. An undefined value gives empty text.
void VexValue::toString(JXStringC& out) const {
    if (!getIsDefined()) {
        out.Clear();
        return;
    }
    const int kind = getVtblIndex();
    switch (kind) {
        case kVexKindString:
            out = static_cast<const VexString*>(this)->GetString();
            return;
        case kVexKindRegister:
            out = "[Register]";
            return;
        case kVexKindBoolean:
            out = *StringPool::GetString(
                static_cast<const VexBoolean*>(this)->GetBool() ? kStringTrue : kStringFalse);
            return;
        case kVexKindFloat:
            FormatFloat(static_cast<const VexFloat*>(this)->GetFloat(), out);
            return;
        case kVexKindInteger:
            out.Format("%d", static_cast<const VexInteger*>(this)->GetInt());
            return;
        case kVexKindLookup:
            out = "[Lookup]";
            return;
        case kVexKindExtern:
            out = "[Extern]";
            return;
        case kVexKindFrameStack:
            out = "[FrameStack]";
            return;
        case kVexKindSound:
            out = "[sound]";
            return;
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 31:
        case 35:
        case 36:
        case 39:
            out = "[object Object]";
            return;
        case kVexKindPrototype:
            out = "[object (prototype)]";
            return;
        case kVexKindMovieClip:
            out = "[MovieClip]";
            return;
        case 32:
        case 33:
        case 34:
            out = "[object]";
            return;
        case kVexKindExtObject:
            out = "[Extension]";
            return;
        case kVexKindGlobalExtensionObject:
            out = "[GlobalExtension]";
            return;
        case 43:
        case 44:
        case 45:
            out = "[function]";
            return;
        case kVexKindNativeFunction:
            // A stable number per function, never a host address.
            out.Format("[native function 0x%08x]",
                       static_cast<const VexNativeFunction*>(this)->GetSerialNumber());
            return;
        default:
            break;
    }
    // Native functions, instances, arrays, dates, errors and String objects
    // have their texts in their own classes.
    out.Clear();
    if (kind == kVexKindArray) {
        static_cast<const VexArray*>(this)->toString(out, ",");
        return;
    }
    if (kind == kVexKindDate) {
        static_cast<const VexDate*>(this)->toString(out);
        return;
    }
    if (kind == kVexKindError) {
        out = static_cast<const VexError*>(this)->GetMessage();
        return;
    }
    if (kind == kVexKindStringObject) {
        const VexString* inner = static_cast<const VexStringObject*>(this)->GetStringValue();
        // A String object without an inner string leaves the text empty, as cleared above.
        if (inner != nullptr) {
            out = inner->GetString();
        }
        return;
    }
    // The hook gets its turn before the fallback; returning true means the text is settled.
    if (VexHooks().AppendValueText(*this, out)) {
        return;
    }
    // These kinds keep whatever `out` holds and skip the generic label below.
    if ((kind >= 13 && kind <= 19) || kind == 22 || kind == 29 || kind == 41 || kind == 42) {
        return;
    }
    out.Format("[Type=0x%X]", unsigned(kind));
}

void VexValue::toString(char* out, size_t size) const {
    // Also keeps `size - 1` below from wrapping around when size is 0.
    if (out == nullptr || size == 0) {
        return;
    }
    JXStringC text;
    toString(text);
    // Leaves room for the terminator: "hello" into a buffer of 4 becomes "hel". The cut is by
    // bytes, so it can split a multi-byte character.
    const size_t length = size_t(text.GetLength()) < size - 1 ? size_t(text.GetLength()) : size - 1;
    std::memcpy(out, text.c_str(), length);
    out[length] = 0;
}

// Being noexcept, a null from the pool makes the new expression yield null without running the
// constructor, so creators can test the result.
void* VexValueGC::operator new(size_t size) noexcept {
    return VexValueGC_PoolManager::AllocateVexValueGC(size);
}

void VexValueGC::operator delete(void* p, size_t size) noexcept {
    VexValueGC_PoolManager::DeallocateVexValueGC(p, size);
}

void* VexValueNoGC::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

// Must stay paired with the operator new above: this memory returns through VexNonGCFree, not to
// the garbage-collected pool.
void VexValueNoGC::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}
