// The members of script strings: "length" and the String methods. Every
// position counts UTF-8 characters.

#include <cstring>
#include <vector>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexStringObject.h"

namespace {

// Counts and positions past this are "to the end".
constexpr long kToTheEnd = 9999999;

VexValue* Undefined() {
    return gpUndefinedValue;
}

VexString* NewString(const JXStringC& text) {
    VexString* result = VexString::Create();
    if (result != nullptr) {
        result->GetString() = text;
    }
    return result;
}

// The string itself for kinds 1 and 42; the text of any other value.
JXStringC TextOf(VexValue* thisValue) {
    JXStringC text;
    if (thisValue == nullptr) {
        return text;
    }
    if (thisValue->getVtblIndex() == kVexKindStringObject && thisValue->getIsDefined()) {
        VexString* inner = static_cast<VexStringObject*>(thisValue)->GetStringValue();
        return inner != nullptr ? inner->GetString() : text;
    }
    thisValue->toString(text);
    return text;
}

// Shared range rule of charAt and charCodeAt: the character at i, the
// empty text at the count, nothing outside.
bool CharacterAt(VexValue* thisValue, int argCount, JXStringC& out) {
    const JXStringC text = TextOf(thisValue);
    const int32_t i = VexNativeArgument(0, argCount)->toInteger();
    const long count = text.UTF8_Size();
    if (i < 0 || i > count) {
        return false;
    }
    out = text.UTF8_Mid(i, 1);
    return true;
}

VexValue* Method_charAt(VexValue* thisValue, int argCount) {
    JXStringC character;
    return CharacterAt(thisValue, argCount, character) ? NewString(character) : Undefined();
}

VexValue* Method_charCodeAt(VexValue* thisValue, int argCount) {
    JXStringC character;
    if (!CharacterAt(thisValue, argCount, character)) {
        return Undefined();
    }
    JXStringC code;
    code.Format("%ld", character.IsEmpty() ? 0L : JXStringC::UTF8_GetCharacter(character.c_str()));
    return NewString(code);
}

VexValue* Method_concat(VexValue* thisValue, int argCount) {
    JXStringC text = TextOf(thisValue);
    JXStringC part;
    for (int i = 0; i < argCount; ++i) {
        VexNativeArgument(i, argCount)->toString(part);
        text += part;
    }
    return NewString(text);
}

VexValue* Method_fromCharCode(VexValue*, int argCount) {
    JXStringC text;
    char buffer[8];
    for (int i = 0; i < argCount; ++i) {
        int32_t code = VexNativeArgument(i, argCount)->toInteger();
        if (code < 0 || code > 0x10FFFF) {
            code = 0xFFFD;  // no UTF-8 form
        }
        const long size = JXStringC::UTF8_SetCharacter(buffer, code);
        text.Append(buffer, size > 0 ? (unsigned long)size : 0);
    }
    return NewString(text);
}

VexValue* Method_indexOf(VexValue* thisValue, int argCount) {
    if (argCount < 1) {
        return Undefined();
    }
    const JXStringC text = TextOf(thisValue);
    JXStringC wanted;
    VexNativeArgument(0, argCount)->toString(wanted);
    long start = argCount == 2 ? VexNativeArgument(1, argCount)->toInteger() : 0;
    if (start < 0) {
        start = 0;
    }
    if (start > text.UTF8_Size()) {
        return VexInteger::Create(-1);
    }
    return VexInteger::Create(int32_t(text.UTF8_Find(wanted.c_str(), start)));
}

VexValue* Method_lastIndexOf(VexValue*, int) {
    return Undefined();
}

VexValue* Method_slice(VexValue* thisValue, int argCount) {
    if (argCount < 1) {
        return Undefined();
    }
    const JXStringC text = TextOf(thisValue);
    const long n = text.UTF8_Size();
    long start = VexNativeArgument(0, argCount)->toInteger();
    long end = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : kToTheEnd;
    if (start < 0) {
        start += n;
    }
    if (end < 0) {
        end += n;
    }
    start = start < 0 ? 0 : (start > n ? n : start);
    end = end < 0 ? 0 : (end > n ? n : end);
    return NewString(end > start ? text.UTF8_Mid(start, end - start) : JXStringC());
}

VexValue* Method_substr(VexValue* thisValue, int argCount) {
    if (argCount < 1) {
        return Undefined();
    }
    const JXStringC text = TextOf(thisValue);
    long start = VexNativeArgument(0, argCount)->toInteger();
    const long count = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : kToTheEnd;
    if (start < 0) {
        start += text.UTF8_Size();
    }
    return NewString(text.UTF8_Mid(start, count));
}

VexValue* Method_substring(VexValue* thisValue, int argCount) {
    if (argCount < 1) {
        return Undefined();
    }
    const JXStringC text = TextOf(thisValue);
    long a = VexNativeArgument(0, argCount)->toInteger();
    long b = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : kToTheEnd;
    if (a > b) {
        std::swap(a, b);
    }
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (a > b) {
        std::swap(a, b);
    }
    return NewString(text.UTF8_Mid(a, b - a));
}

VexValue* Method_split(VexValue* thisValue, int argCount) {
    if (argCount < 1) {
        VexValue* self = thisValue != nullptr ? thisValue : Undefined();
        return new VexArray(1, &self);
    }
    const JXStringC text = TextOf(thisValue);
    JXStringC separator;
    VexNativeArgument(0, argCount)->toString(separator);
    const int32_t limit = argCount > 1 ? VexNativeArgument(1, argCount)->toInteger() : 999999;
    VexArray* result = new VexArray();
    int32_t n = 0;
    if (separator.IsEmpty()) {
        const long count = text.UTF8_Size();
        for (long i = 0; i < count && n < limit; ++i) {
            result->set(n++, NewString(text.UTF8_Mid(i, 1)));
        }
        return result;
    }
    long position = 0;
    const long step = separator.GetLength();
    while (n < limit) {
        const long hit = text.Find(separator.c_str(), position);
        if (hit < 0) {
            result->set(n++, NewString(text.Mid(position)));
            break;
        }
        result->set(n++, NewString(text.Mid(position, hit - position)));
        position = hit + step;
    }
    return result;
}

VexValue* Method_toLowerCase(VexValue* thisValue, int) {
    JXStringC text = TextOf(thisValue);
    text.UTF8_MakeLower();
    return NewString(text);
}

VexValue* Method_toUpperCase(VexValue* thisValue, int) {
    JXStringC text = TextOf(thisValue);
    text.UTF8_MakeUpper();
    return NewString(text);
}

VexSharedMethod gMethods[] = {
    {"charAt", Method_charAt, nullptr},
    {"charCodeAt", Method_charCodeAt, nullptr},
    {"concat", Method_concat, nullptr},
    {"fromCharCode", Method_fromCharCode, nullptr},
    {"indexOf", Method_indexOf, nullptr},
    {"lastIndexOf", Method_lastIndexOf, nullptr},
    {"slice", Method_slice, nullptr},
    {"split", Method_split, nullptr},
    {"substr", Method_substr, nullptr},
    {"substring", Method_substring, nullptr},
    {"toLowerCase", Method_toLowerCase, nullptr},
    {"toUpperCase", Method_toUpperCase, nullptr},
};

}  // namespace

VexValue* VexStringMemberLookup(VexValue* string, const JXStringC* name) {
    if (string == nullptr || name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    if (std::strcmp(name->c_str(), "length") == 0) {
        return VexInteger::Create(int32_t(TextOf(string).UTF8_Size()));
    }
    for (VexSharedMethod& slot : gMethods) {
        if (std::strcmp(slot.name, name->c_str()) == 0) {
            return slot.Get();
        }
    }
    return nullptr;
}

void VexStringCleanNativeFunctions() {
    for (VexSharedMethod& slot : gMethods) {
        slot.Drop();
    }
}

VexValue* VexString::objectMemberLookup(VexValue* target, const JXStringC* name) {
    return target != nullptr ? VexStringMemberLookup(this, name) : nullptr;
}

VexStringObject::VexStringObject(VexString* string) : VexObject(kVexKindStringObject, 8) {
    VexAssignCounted(mString, string);
}

VexValue* VexStringObject::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr) {
        if (VexValue* member = VexStringMemberLookup(this, name)) {
            return member;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexStringObject::RegisterReferences(VexGCMarker& marker) {
    VexObject::RegisterReferences(marker);
}

void VexStringObject::DestroyGCPointers() {
    VexDropCounted(mString);
    VexObject::DestroyGCPointers();
}
