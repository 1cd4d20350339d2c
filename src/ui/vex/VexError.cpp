/*
 * Error objects answer reads and writes of "message" and "name" from two private texts, and other
 * reads go to a shared method table. A read wraps the text in a new string value, while a write
 * first converts the incoming value to text, so a number is stored as its characters.
 */
#include "ui/vex/VexError.h"

#include <cstring>

#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"

namespace {

// The text stays empty when the receiver is undefined or has no member table. If the string cannot
// be created, the undefined value is returned instead.
VexValue* Method_toString(VexValue* thisValue, int) {
    VexString* text = VexString::Create();
    if (text != nullptr && thisValue != nullptr && thisValue->getIsDefined() &&
        thisValue->ContainsNativeHashVirtual()) {
        thisValue->urlEncode(text->GetString());
    }
    return text != nullptr ? static_cast<VexValue*>(text) : gpUndefinedValue;
}

VexSharedMethod gMethods[] = {
    {"toString", Method_toString, nullptr},
};

VexValue* NewText(const JXStringC& text) {
    VexString* value = VexString::Create();
    if (value == nullptr) {
        return gpUndefinedValue;
    }
    value->GetString() = text;
    return value;
}

}  // namespace

VexError::VexError(const JXStringC& message)
    : VexObject(kVexKindError, 8), mMessage(message.c_str()), mName("Error") {}

VexValue* VexError::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target == nullptr || name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    if (std::strcmp(name->c_str(), "message") == 0) {
        return NewText(mMessage);
    }
    if (std::strcmp(name->c_str(), "name") == 0) {
        return NewText(mName);
    }
    return VexSharedMethodNamed(gMethods, name);
}

// Returns 1 only after storing a text. Any other name, or a null name or value, gives 0 and
// changes nothing, so the caller can tell that the write was not taken here.
int VexError::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (name == nullptr || !name->IsValid() || value == nullptr) {
        return 0;
    }
    JXStringC* field = nullptr;
    if (std::strcmp(name->c_str(), "message") == 0) {
        field = &mMessage;
    } else if (std::strcmp(name->c_str(), "name") == 0) {
        field = &mName;
    } else {
        return 0;
    }
    JXStringC text;
    value->toString(text);
    // A private copy: the value's text record may be shared and changed.
    *field = JXStringC(text.c_str());
    return 1;
}

void VexError::DestroyGCPointers() {
    mMessage.Clear();
    mName.Clear();
    VexObject::DestroyGCPointers();
}

void VexError::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
