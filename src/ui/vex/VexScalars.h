#pragma once

// The values outside the collector: strings, booleans, integers, floats, the
// undefined value and the extern object. The four scalar classes recycle
// their objects through per-class free lists, so a frame's temporaries cost
// no pool traffic once warmed up.

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexValue.h"

class VexString final : public VexValueNoGC {
public:
    // Each returns a value of count 0 queued for the end-of-frame release.
    static VexString* Create();
    static VexString* Create(const char* text);

    VexString() : VexValueNoGC(kVexKindString) {}

    void ForceDelete() override;
    void DeleteThis() override;

    JXStringC& GetString() { return mString; }
    const JXStringC& GetString() const { return mString; }
    void SetString(const char* text);

    // Bucket chain of the string pool, or the free list once recycled.
    VexString* mLink = nullptr;

private:
    void Recycle();

    JXStringC mString;
};

class VexBoolean final : public VexValueNoGC {
public:
    static VexBoolean* Create(bool value);
    static void ClearPool();

    explicit VexBoolean(bool value) : VexValueNoGC(kVexKindBoolean), mValue(value) {}
    bool GetBool() const { return mValue; }
    void ForceDelete() override;
    void DeleteThis() override;

    static VexBoolean* spFirstFree;

private:
    bool mValue;
    VexBoolean* mNextFree = nullptr;
};

class VexInteger final : public VexValueNoGC {
public:
    static VexInteger* Create(int value);
    static void ClearPool();

    explicit VexInteger(int value) : VexValueNoGC(kVexKindInteger), mValue(value) {}
    int32_t GetInt() const { return mValue; }
    void ForceDelete() override;
    void DeleteThis() override;

    static VexInteger* spFirstFree;

private:
    int32_t mValue;
    VexInteger* mNextFree = nullptr;
};

class VexFloat final : public VexValueNoGC {
public:
    static VexFloat* Create(float value);
    static void ClearPool();

    explicit VexFloat(float value) : VexValueNoGC(kVexKindFloat), mValue(value) {}
    float GetFloat() const { return mValue; }
    void ForceDelete() override;
    void DeleteThis() override;

    static VexFloat* spFirstFree;

private:
    float mValue;
    VexFloat* mNextFree = nullptr;
};

// The single undefined value: counting does nothing to it.
class VexNone final : public VexValueNoGC {
public:
    VexNone() : VexValueNoGC(kVexKindNone) {}
    void AddRef() override {}
    void Release() override {}
};

// The "extern" object: writes to its members go to the host.
class VexExtern final : public VexValueNoGC {
public:
    VexExtern() : VexValueNoGC(kVexKindExtern) {}
    void AddRef() override {}
    void Release() override {}
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
};

// Makes a recycled value look freshly constructed: count 0, defined,
// deferred release, and queued for the end-of-frame release.
void VexResetRecycledValue(VexValue* value);
