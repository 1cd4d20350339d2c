// Action streams from outside: the input is a movie image whose stream
// starts at byte 16, read against a fixed constant image of one item of
// each type. A stream that passes the check runs as a top-level action and
// as a block under an instruction budget, then is unresolved.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexOpcodes.h"

namespace {

constexpr uint32_t kStreamStart = 16;

std::vector<uint8_t> Constants() {
    // Header (32 bytes), the texts, then eight items at 40.
    std::vector<uint8_t> c(40 + 8 * 8, 0);
    std::memcpy(&c[32], "name", 5);
    std::memcpy(&c[37], "x", 2);
    JX::Endian::big_put(&c[28], 40, 4);
    const uint32_t items[8][2] = {{kVexItemString, 32}, {kVexItemInteger, 7},
                                  {kVexItemFloat, 0x3FC00000}, {kVexItemBoolean, 1},
                                  {kVexItemUndefined, 0}, {kVexItemRegister, 1},
                                  {kVexItemLookup, 0}, {kVexItemString, 37}};
    for (int i = 0; i < 8; ++i) {
        JX::Endian::big_put(&c[40 + 8 * i], items[i][0], 4);
        JX::Endian::big_put(&c[44 + 8 * i], items[i][1], 4);
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= kStreamStart || size > (1u << 20)) {
        return 0;
    }
    static const std::vector<uint8_t> constants = Constants();
    const std::vector<uint8_t> image(data, data + size);
    support::VexTestRuntime runtime;
    VexInterpreterHooks hooks(&runtime.hooks);
    VexSetRuntimeHooks(&hooks);
    int counter = 0;
    VexResolvedStream* stream =
        VexResolveStream({image.data(), uint32_t(image.size())}, kStreamStart,
                         {constants.data(), uint32_t(constants.size())}, &counter);
    if (stream != nullptr) {
        VexObject* target = VexCreateObject(8);
        target->incGCRoot();
        target->AddRef();
        VexActionInterpreter& vm = gVexActionInterpreter;
        for (int limit : {-1, int(stream->Length())}) {
            const auto saved = vm.PrepareForExecution();
            vm.SetInstructionBudget(20000);
            vm.runStream(stream->Begin(), target, limit, nullptr);
            vm.SetInstructionBudget(-1);
            vm.Values().PopTo(0);
            vm.CleanupAfterExecution(saved);
        }
        target->decGCRoot();
        target->Release();
        VexUnresolveStream(stream, &counter);
    }
    VexSetRuntimeHooks(&runtime.hooks);
    return 0;
}
