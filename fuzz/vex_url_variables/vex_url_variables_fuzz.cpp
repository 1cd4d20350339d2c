// Variable replies from the host: the input is the text the host answers a
// variable request with. Its pairs are decoded and set on a LoadVars object
// (names may be paths), then the object's members are encoded again.

#include <cstdint>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexLoadVars.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexVariableLoading.h"

namespace {

const uint8_t* gData = nullptr;
size_t gSize = 0;

VexValue* Reply(const char*) {
    VexString* reply = VexString::Create();
    if (reply != nullptr) {
        reply->GetString().Append(reinterpret_cast<const char*>(gData), (unsigned long)gSize);
    }
    return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    support::VexTestRuntime runtime;
    VexInterpreterHooks hooks(&runtime.hooks);
    VexSetRuntimeHooks(&hooks);
    gData = data;
    gSize = size;
    gVexFuncs.LoadVariables = Reply;

    auto* vars = new VexLoadVars();
    vars->incGCRoot();
    vars->AddRef();
    const JXStringC url("vars.txt");
    VexLoadVariables(vars, nullptr, &url);
    JXStringC encoded;
    vars->urlEncode(encoded);
    JXStringC copy;
    copy.Append(reinterpret_cast<const char*>(data), (unsigned long)size);
    _unEscape(copy);
    vars->decGCRoot();
    vars->Release();
    VexSetRuntimeHooks(&runtime.hooks);
    return 0;
}
