#include "ui/vex/VexValueVector.h"

#include "ui/vex/VexMemory.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValue.h"

VexValueVector* gpValuesToRelease = nullptr;
VexValueVector* gpZombieVector = nullptr;

void* VexValueVector::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexValueVector::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

VexValueVector::VexValueVector(long capacity, Growth growth)
    : mCapacity(capacity > 0 ? int32_t(capacity) : 0), mGrowth(growth) {
    if (mCapacity > 0) {
        mValues = static_cast<VexValue**>(VexNonGCAlloc(size_t(mCapacity) * sizeof(VexValue*)));
        if (mValues == nullptr) {
            mCapacity = 0;
        }
    }
}

VexValueVector::~VexValueVector() {
    VexNonGCFree(mValues, size_t(mCapacity) * sizeof(VexValue*));
}

bool VexValueVector::Grow() {
    const int32_t capacity = mCapacity > 0 ? mCapacity * 2 : 16;
    auto* values = static_cast<VexValue**>(VexNonGCAlloc(size_t(capacity) * sizeof(VexValue*)));
    if (values == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < mCount; ++i) {
        values[i] = mValues[i];
    }
    VexNonGCFree(mValues, size_t(mCapacity) * sizeof(VexValue*));
    mValues = values;
    mCapacity = capacity;
    return true;
}

void VexValueVector::PushValueFull(VexValue* value) {
    if (mCount >= mCapacity && (mGrowth == Growth::Fixed || !Grow())) {
        value->ClearReleaseAtEnd();
        return;
    }
    mValues[mCount++] = value;
}

VexValue* VexValueVector::PopValue() {
    if (mCount == 0) {
        return nullptr;
    }
    return mValues[--mCount];
}

VexValue* VexValueVector::GetValue(int32_t index) const {
    return (index >= 0 && index < mCount) ? mValues[index] : nullptr;
}

void VexValueVector::RemoveAt(int32_t index) {
    if (index < 0 || index >= mCount) {
        return;
    }
    for (int32_t i = index + 1; i < mCount; ++i) {
        mValues[i - 1] = mValues[i];
    }
    --mCount;
}

void VexValueVector::ReleaseValues() {
    while (mCount > 0) {
        VexValue* value = mValues[--mCount];
        if (value->getRefCount() != 0) {
            value->ClearReleaseAtEnd();
            continue;
        }
        // Most of a frame's temporaries are scalars: their classes are
        // final, so they go back to their free lists without a virtual call.
        switch (value->getVtblIndex()) {
            case kVexKindInteger:
                static_cast<VexInteger*>(value)->VexInteger::ForceDelete();
                break;
            case kVexKindBoolean:
                static_cast<VexBoolean*>(value)->VexBoolean::ForceDelete();
                break;
            case kVexKindFloat:
                static_cast<VexFloat*>(value)->VexFloat::ForceDelete();
                break;
            case kVexKindString:
                static_cast<VexString*>(value)->VexString::ForceDelete();
                break;
            default:
                value->ForceDelete();
                break;
        }
    }
}
