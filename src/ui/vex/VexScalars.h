#pragma once

// The values outside the collector: strings, booleans, integers, floats, the
// undefined value and the extern object. The four scalar classes recycle
// their objects through per-class free lists, so a frame's temporaries cost
// no pool traffic once warmed up.

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexValue.h"
#include "ui/vex/VexValueVector.h"

class VexString final : public VexValueNoGC {
public:
    // Each returns a value of count 0 queued for the end-of-frame release.
    static VexString* Create();
    static VexString* Create(const char* text);

    VexString() : VexValueNoGC(kVexKindString) {}

    void ForceDelete() override;
    void DeleteThis() override;
    // "length" and the String methods (with a target only).
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    JXStringC& GetString() { return mString; }
    const JXStringC& GetString() const { return mString; }
    void SetString(const char* text);

    // Bucket chain of the string pool, or the free list once recycled.
    VexString* mLink = nullptr;

private:
    void Recycle();

    JXStringC mString;
};

// Makes a recycled value look freshly constructed: count 0, defined,
// deferred release, and queued for the end-of-frame release.
inline void VexResetRecycledValue(VexValue* value) {
    value->ResetHeaderForReuse();
    if (gpValuesToRelease != nullptr) {
        value->SetReleaseAtEnd();
        gpValuesToRelease->PushValue(value);
    }
}

// A scalar whose deleted objects wait on a class free list for reuse; only
// ClearPool gives them back to the pool.
template <class Derived, class Stored, VexVirtualFunctionTable_Indices Kind>
class VexPooledScalar : public VexValueNoGC {
public:
    // Returns a value of count 0 queued for the end-of-frame release.
    static Derived* Create(Stored value) {
        if (spFirstFree != nullptr) {
            Derived* recycled = spFirstFree;
            spFirstFree = recycled->mNextFree;
            recycled->mNextFree = nullptr;
            VexResetRecycledValue(recycled);
            recycled->mValue = value;
            return recycled;
        }
        return new Derived(value);
    }

    static void ClearPool() {
        while (spFirstFree != nullptr) {
            Derived* value = spFirstFree;
            spFirstFree = value->mNextFree;
            value->DestroyGCPointers();
            delete value;
        }
    }

    void ForceDelete() override {
        mNextFree = spFirstFree;
        spFirstFree = static_cast<Derived*>(this);
    }
    void DeleteThis() override { ForceDelete(); }

    static inline Derived* spFirstFree = nullptr;

protected:
    explicit VexPooledScalar(Stored value) : VexValueNoGC(Kind), mValue(value) {}

    Stored mValue;

private:
    Derived* mNextFree = nullptr;
};

class VexBoolean final : public VexPooledScalar<VexBoolean, bool, kVexKindBoolean> {
public:
    explicit VexBoolean(bool value) : VexPooledScalar(value) {}
    bool GetBool() const { return mValue; }
};

class VexInteger final : public VexPooledScalar<VexInteger, int32_t, kVexKindInteger> {
public:
    explicit VexInteger(int32_t value) : VexPooledScalar(value) {}
    int32_t GetInt() const { return mValue; }
    // Gives an integer a new number in place. Only for a value whose one
    // counted holder is about to be given the new number anyway (a
    // register stepped by the interpreter), so nobody sees the change.
    void ReplaceNumber(int32_t value) { mValue = value; }
};

class VexFloat final : public VexPooledScalar<VexFloat, float, kVexKindFloat> {
public:
    explicit VexFloat(float value) : VexPooledScalar(value) {}
    float GetFloat() const { return mValue; }
};

// The single undefined value: counting does nothing to it.
class VexNone final : public VexValueNoGC {
public:
    VexNone() : VexValueNoGC(kVexKindNone) {}
    void CountedAddRef() override {}
    void CountedRelease() override {}
};

// The "extern" object: writes to its members go to the host.
class VexExtern final : public VexValueNoGC {
public:
    VexExtern() : VexValueNoGC(kVexKindExtern) {}
    void CountedAddRef() override {}
    void CountedRelease() override {}
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
};
