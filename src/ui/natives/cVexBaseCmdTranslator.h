#pragma once

// The base of the script objects that offer the game to the UI movies
// ("Util", "Input", "Flow", ...): an extension object of the runtime with a
// name and its hash, plus the argument getters and result builders every
// native uses. Natives read their arguments by position; a getter given a
// missing value answers 0, 0.0, false or "" so a movie that leaves an
// argument out cannot make a native read through null.

#include <cstdint>
#include <string>

#include "core/string/VKString.h"
#include "ui/vex/VexExtObject.h"

class cVexBaseCmdTranslator : public VexExtObject {
public:
    static constexpr int32_t kNameSize = 32;
    static constexpr long kTableSize = 32;

    explicit cVexBaseCmdTranslator(const char* name);
    ~cVexBaseCmdTranslator() override = default;

    const char* GetName() override { return mName; }
    uint32_t GetTranslatorHash() const { return mTranslatorHash; }

    // The natives in the order they were registered, for the tools that
    // check which of them the disc's movies call.
    int32_t GetNativeCount() const { return mNativeCount; }
    const char* GetNativeName(int32_t index) const {
        return index >= 0 && index < mNativeCount ? mNativeNames[index] : nullptr;
    }

    // Argument `index` of the running native; null when missing or undefined.
    static VexValue* GetVexValue(int32_t index);
    // With a null member the value itself, else that member (null when
    // undefined).
    static VexValue* GetVexValue(VexValue* value, const char* member);
    // An integer as is, a float truncated toward zero, anything else 0.
    static int32_t GetVexInt(VexValue* value, const char* member);
    // An integer converted, a float as is, anything else 0.0.
    static float GetVexFloat(VexValue* value, const char* member);
    static bool GetVexBool(VexValue* value, const char* member);
    static cVKString GetVexString(VexValue* value, const char* member);
    static cVKString GetVexString(int32_t index);
    // The array's "length" member.
    static int32_t GetVexArraySize(VexValue* value, const char* member);
    // Elements "0", "1", ... as integers into `out`, at most `capacity` and
    // at most the array's length; answers how many were read. The rest of
    // `out` is left as it was.
    static int32_t GetVexArray(int32_t* out, int32_t capacity, VexValue* value, const char* member);

    static void AddReturnParam(VexValue* object, const char* name, const char* text);
    // UTF-16 text, stored as UTF-8; a null text adds an empty string.
    static void AddReturnParam(VexValue* object, const char* name, const char16_t* text);
    static void AddReturnParam(VexValue* object, const char* name, int32_t value);
    static void AddReturnParam(VexValue* object, const char* name, float value);
    static void AddReturnParam(VexValue* object, const char* name, bool value);
    static void AddReturnParam(VexValue* object, const char* name, VexValue* value);

    // UTF-16 text (one unit per character) as UTF-8; null gives "".
    static std::string Utf16ToUtf8(const char16_t* text);

    static VexValue* CreateVexValue(const int32_t* values, int32_t count);
    static VexValue* CreateVexValue(VexValue** values, int32_t count);

protected:
    // Wraps `function` as a script function and adds it under `name`.
    void RegisterNative(const char* name, VexNativeFunctionPointer function);

private:
    // The largest object ("Game") registers 52; the names are the literals
    // the objects register with.
    static constexpr int32_t kMaxNatives = 64;

    char mName[kNameSize];
    uint32_t mTranslatorHash;
    const char* mNativeNames[kMaxNatives] = {};
    int32_t mNativeCount = 0;
};

// Builds a translator of class T in the runtime's pool of collected values
// (the extension object records its block size), sets its singleton and
// publishes it to the runtime.
template <class T>
T* CreateCmdTranslator() {
    VexExtObject::gnLastEXTObjectAllocSize = sizeof(T);
    T* translator = new T();
    if (translator != nullptr) {
        VexRegisterExtension(translator);
    }
    return translator;
}
