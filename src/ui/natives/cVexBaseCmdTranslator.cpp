/*
 * Moves values between the script runtime and C++ for the natives of the translators. Arguments
 * come in through GetVexValue, and the typed getters build on it, so a missing value turns into a
 * default in one place. Results go out either as members set on a script object, where the typed
 * AddReturnParam overloads end in the one taking a VexValue, or as new script arrays.
 * RegisterNative, called by the derived classes, makes a function callable from the movies and
 * also records its name.
 */
#include "ui/natives/cVexBaseCmdTranslator.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/hash/HashName.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueFactory.h"

cVexBaseCmdTranslator::cVexBaseCmdTranslator(const char* name) : VexExtObject(kTableSize) {
    // A name longer than 31 characters is cut to fit. The hash is taken from the stored copy, so
    // it always matches what GetName answers.
    std::snprintf(mName, sizeof mName, "%s", name != nullptr ? name : "");
    mTranslatorHash = GetHashValue32(mName);
}

void cVexBaseCmdTranslator::RegisterNative(const char* name, VexNativeFunctionPointer function) {
    SetFunction(name, CreateNewVexFunction(function));
    // The limit covers only the list of names: a native past the 64th can still be called but is
    // not listed. The pointer is kept and the text is not copied, so `name` must outlive the
    // object; string literals do.
    if (mNativeCount < kMaxNatives) {
        mNativeNames[mNativeCount++] = name;
    }
}

VexValue* cVexBaseCmdTranslator::GetVexValue(int32_t index) {
    return GetParam(index);
}

VexValue* cVexBaseCmdTranslator::GetVexValue(VexValue* value, const char* member) {
    // The null member is handled before the value is looked at, so a null value simply comes back
    // as null; with a member named, a null value must not reach GetVariable.
    if (member == nullptr || value == nullptr) {
        return member == nullptr ? value : nullptr;
    }
    const JXStringC name(member);
    return GetVariable(value, &name);
}

int32_t cVexBaseCmdTranslator::GetVexInt(VexValue* value, const char* member) {
    const VexValue* read = GetVexValue(value, member);
    if (read == nullptr) {
        return 0;
    }
    if (read->isInteger()) {
        return read->toInteger();
    }
    if (read->isFloat()) {
        return VexFloatToInt(static_cast<double>(read->toFloat()));
    }
    // Text is not parsed: whatever the runtime reports as neither integer nor float counts as 0.
    return 0;
}

float cVexBaseCmdTranslator::GetVexFloat(VexValue* value, const char* member) {
    const VexValue* read = GetVexValue(value, member);
    if (read == nullptr) {
        return 0.0f;
    }
    if (read->isInteger()) {
        return static_cast<float>(read->toInteger());
    }
    return read->isFloat() ? read->toFloat() : 0.0f;
}

bool cVexBaseCmdTranslator::GetVexBool(VexValue* value, const char* member) {
    const VexValue* read = GetVexValue(value, member);
    // Unlike the number getters this does not test the type; the runtime's own conversion decides
    // what counts as true.
    return read != nullptr && read->toBool();
}

cVKString cVexBaseCmdTranslator::GetVexString(VexValue* value, const char* member) {
    const VexValue* read = GetVexValue(value, member);
    if (read == nullptr) {
        return cVKString();
    }
    JXStringC text;
    // A value of any type is turned into text by the runtime, so a number passed where a name is
    // expected arrives as its digits.
    read->toString(text);
    return cVKString(static_cast<const char*>(text));
}

cVKString cVexBaseCmdTranslator::GetVexString(int32_t index) {
    return GetVexString(GetVexValue(index), nullptr);
}

int32_t cVexBaseCmdTranslator::GetVexArraySize(VexValue* value, const char* member) {
    // A missing array gives null here and GetVexInt turns that into 0, so no separate check is
    // needed.
    return GetVexInt(GetVexValue(value, member), "length");
}

int32_t cVexBaseCmdTranslator::GetVexArray(int32_t* out, int32_t capacity, VexValue* value,
                                           const char* member) {
    VexValue* array = GetVexValue(value, member);
    if (array == nullptr || out == nullptr) {
        return 0;
    }
    int32_t count = GetVexArraySize(array, nullptr);
    // The length comes from the script and cannot be relied on to fit: with a length of 5 and a
    // capacity of 3, elements "0" to "2" are read and 3 is returned. A negative length reads
    // nothing.
    count = count < 0 ? 0 : (count > capacity ? capacity : count);
    for (int32_t i = 0; i < count; ++i) {
        // Script arrays are read by member name, so the index is written as decimal text. Twelve
        // bytes hold the longest 32-bit integer, 11 characters, and its terminator.
        char index[12];
        std::snprintf(index, sizeof index, "%d", static_cast<int>(i));
        out[i] = GetVexInt(array, index);
    }
    return count;
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name, VexValue* value) {
    // The other overloads all end here, so a null object or name drops the result quietly for them
    // too.
    if (object == nullptr || name == nullptr) {
        return;
    }
    const JXStringC key(name);
    SetVariable(object, &key, value);
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name, const char* text) {
    AddReturnParam(object, name,
                   static_cast<VexValue*>(VexString::Create(text != nullptr ? text : "")));
}

std::string cVexBaseCmdTranslator::Utf16ToUtf8(const char16_t* text) {
    // Sized for the text: a unit takes at most three bytes of UTF-8.
    size_t units = 0;
    while (text != nullptr && text[units] != u'\0') {
        ++units;
    }
    // The extra byte is for the terminator: five units give a buffer of 16 bytes. It starts out
    // zeroed, so it reads as an empty string until text is written.
    std::vector<char> utf8(3 * units + 1, '\0');
    MCTextToUtf8(text, utf8.data(), static_cast<int>(utf8.size()));
    return std::string(utf8.data());
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name,
                                           const char16_t* text) {
    // The converted string is a temporary that lives until this call returns, which is long enough
    // for the script string to be created from it.
    AddReturnParam(object, name, Utf16ToUtf8(text).c_str());
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name, int32_t value) {
    AddReturnParam(object, name, static_cast<VexValue*>(VexInteger::Create(value)));
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name, float value) {
    AddReturnParam(object, name, static_cast<VexValue*>(VexFloat::Create(value)));
}

void cVexBaseCmdTranslator::AddReturnParam(VexValue* object, const char* name, bool value) {
    AddReturnParam(object, name, static_cast<VexValue*>(VexBoolean::Create(value)));
}

VexValue* cVexBaseCmdTranslator::CreateVexValue(const int32_t* values, int32_t count) {
    // A zero or negative count gives an empty array and `values` is not read.
    std::vector<VexValue*> elements(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = 0; i < elements.size(); ++i) {
        elements[i] = VexValueFactory::CreateInteger(values[i]);
    }
    return VexValueFactory::CreateArray(static_cast<int>(elements.size()), elements.data());
}

VexValue* cVexBaseCmdTranslator::CreateVexValue(VexValue** values, int32_t count) {
    return VexValueFactory::CreateArray(count > 0 ? count : 0, values);
}
