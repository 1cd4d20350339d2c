#pragma once

// The script Array: an object with a dense vector of counted elements,
// numeric member access, "length" and the array methods. Indices of
// kMaxArrayIndex and above are ordinary members, so a script cannot ask
// for gigabytes of element slots with one assignment.

#include <cstdint>

#include "ui/vex/VexObject.h"

class VexArray final : public VexObject {
public:
    static constexpr int32_t kMaxArrayIndex = 1 << 20;

    VexArray();
    // n elements from `values` (each counted; null reads as undefined).
    VexArray(int n, VexValue** values);

    void _reserve(int32_t n);
    void set(int32_t i, VexValue* v);
    VexValue* get(int32_t i) const;
    void SetAt(int32_t i, VexValue* v);
    int32_t GetLength() const { return mLength; }
    // Element texts joined by `separator`; empty slots and arrays already
    // being joined contribute no text.
    void toString(JXStringC& out, const char* separator) const;

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    // The shared method value an array answers for `name` before its
    // members (push, join, ...); null for any other name.
    static VexValue* MethodNamed(const JXStringC& name);
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    // Removes the last or first element, handing its reference to the
    // caller (the interpreter drops it after the call).
    VexValue* TakeLast();
    VexValue* TakeFirst();
    void Reverse();
    // Removes `count` elements at `start` and inserts `items`.
    void Splice(int32_t start, int32_t count, VexValue** items, int32_t itemCount);

    static void CleanNativeFunctions();

private:
    VexValue** mElements = nullptr;
    int32_t mCapacity = 0;
    int32_t mLength = 0;
    mutable bool mJoining = false;
};

// The String members of string values ("length" and the methods).
VexValue* VexStringMemberLookup(VexValue* string, const JXStringC* name);
void VexStringCleanNativeFunctions();
