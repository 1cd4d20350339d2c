#pragma once

// Error objects (`new Error(...)`): a message and a name kept as private
// texts, and a toString that lists the object's ordinary members.

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexObject.h"

class VexError final : public VexObject {
public:
    explicit VexError(const JXStringC& message);

    const JXStringC& GetMessage() const { return mMessage; }
    const JXStringC& GetName() const { return mName; }

    // "message" and "name" read the texts; "toString" is the method.
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    // Writes to "message" and "name" keep a copy of the value's text.
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void DestroyGCPointers() override;

    static void CleanNativeFunctions();

private:
    JXStringC mMessage;
    JXStringC mName;
};
