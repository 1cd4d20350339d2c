#pragma once

#include <functional>
#include <string>

#include "ui/vex/VexExtObject.h"

namespace vextool {

// What a named native does with a call: the "Object.Method" name and the
// argument count (read with VexNativeArgument); null answers undefined.
using NamedNativeHandler = std::function<VexValue*(const std::string& name, int argCount)>;

// An extension object every member of which is a native: the first read of a
// member gives it one of a fixed set of entry points (a native carries no
// name), which knows the "Object.Method" name and hands each call to the
// handler installed with SetNamedNativeHandler. The headless movie runs log
// such calls; the screen tests answer them.
class NamedNativesObject final : public VexExtObject {
public:
    NamedNativesObject(std::string name, int32_t members);
    const char* GetName() override { return mName.c_str(); }
    void Initialize() override {}
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

private:
    std::string mName;
};

// The entry points all objects share, for one runtime at a time.
constexpr int kNamedNativeSlots = 256;

// Installs the handler (an empty one answers undefined) and forgets the
// names the entry points were given: each new runtime starts afresh.
void SetNamedNativeHandler(NamedNativeHandler handler);

}  // namespace vextool
