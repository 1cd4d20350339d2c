#pragma once

// A String object (`new String(...)`): an object wrapping one string value
// that answers the string's members.

#include "ui/vex/VexObject.h"

class VexString;

class VexStringObject final : public VexObject {
public:
    explicit VexStringObject(VexString* string);
    VexString* GetStringValue() const { return mString; }
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

private:
    VexString* mString = nullptr;
};
