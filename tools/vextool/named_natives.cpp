#include "named_natives.h"

#include <utility>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexUserFunctions.h"

namespace vextool {

namespace {

std::string gNames[kNamedNativeSlots];
int gCount = 0;
NamedNativeHandler gHandler;

template <int I>
VexValue* NamedNative(VexValue*, int argCount) {
    VexValue* answer = gHandler ? gHandler(gNames[I], argCount) : nullptr;
    return answer != nullptr ? answer : VexExtObject::GetUndefinedValue();
}

template <int... I>
VexNativeFunctionPointer NativeAt(int i, std::integer_sequence<int, I...>) {
    static constexpr VexNativeFunctionPointer table[] = {NamedNative<I>...};
    return table[i];
}

}  // namespace

NamedNativesObject::NamedNativesObject(std::string name, int32_t members)
    : VexExtObject(members), mName(std::move(name)) {}

VexValue* NamedNativesObject::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (VexValue* known = VexExtObject::objectMemberLookup(target, name)) {
        return known;
    }
    if (name == nullptr || !name->IsValid() || gCount >= kNamedNativeSlots) {
        return nullptr;
    }
    const int slot = gCount++;
    gNames[slot] = mName + "." + name->c_str();
    VexNativeFunction* function =
        CreateNewVexFunction(NativeAt(slot, std::make_integer_sequence<int, kNamedNativeSlots>()));
    SetFunction(name->c_str(), function);
    return function;
}

void SetNamedNativeHandler(NamedNativeHandler handler) {
    gHandler = std::move(handler);
    gCount = 0;
}

}  // namespace vextool
