#include "ui/vex/VexScalars.h"

#include "ui/vex/StringPool.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"

namespace {

// A recycled text buffer above this capacity is dropped, so the free list
// does not hold on to long texts.
constexpr uint32_t kKeptStringCapacity = 33;

}  // namespace

VexString* VexString::Create() {
    if (StringPool::spFirstFree != nullptr) {
        VexString* string = StringPool::spFirstFree;
        StringPool::spFirstFree = string->mLink;
        string->mLink = nullptr;
        VexResetRecycledValue(string);
        if (!string->mString.IsEmpty()) {
            string->mString.ReserveSize(0);
        }
        return string;
    }
    return new VexString();
}

VexString* VexString::Create(const char* text) {
    VexString* string = Create();
    if (string != nullptr) {
        string->SetString(text);
    }
    return string;
}

void VexString::SetString(const char* text) {
    if (text == nullptr || text[0] == 0) {
        mString.Clear();
        return;
    }
    if (mString.IsEmpty()) {
        mString = text;
        return;
    }
    // Reuse the buffer the recycled value kept.
    mString.ReserveSize(0);
    mString += text;
}

void VexString::Recycle() {
    if (mString.Record()->capacity > kKeptStringCapacity) {
        mString.Clear();
    }
    mLink = StringPool::spFirstFree;
    StringPool::spFirstFree = this;
}

void VexString::ForceDelete() {
    Recycle();
}

void VexString::DeleteThis() {
    Recycle();
}

int VexExtern::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    JXStringC text;
    if (value != nullptr) {
        value->toString(text);
    }
    VexHostCall(gVexFuncs.SetExternVariable, name != nullptr ? name->c_str() : "", text.c_str());
    return 1;
}
