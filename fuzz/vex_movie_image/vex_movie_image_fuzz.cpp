// Movie images from outside: the input is a 4-byte big-endian length, the
// movie image of that length, then the constant image. An image the loader
// accepts is resolved, linked (its imports never arrive, so it also waits
// in the resolved state), its first frames' controls run against no
// display list, and it is unresolved at its last reference.

#include <cstdint>
#include <vector>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20)) {
        return 0;
    }
    const uint32_t vexSize = JX::Endian::big_get(data, 4);
    if (vexSize > size - 4) {
        return 0;
    }
    const std::vector<uint8_t> vex(data + 4, data + 4 + vexSize);
    const std::vector<uint8_t> constants(data + 4 + vexSize, data + size);
    support::VexTestRuntime runtime;
    VexInterpreterHooks hooks(&runtime.hooks);
    VexSetRuntimeHooks(&hooks);
    {
        VexLoader loader;
        VexSharedPtr<VexFile> file = loader.Load("fuzz/movie");
        loader.Update();
        loader.CompleteLoad(file.Get(), {vex.data(), uint32_t(vex.size())},
                            {constants.data(), uint32_t(constants.size())}, nullptr);
        loader.Update();
        if (file->state == kVexFileLinked && file->animation != nullptr) {
            VexCharacter* root = file->animation->Root();
            VexActionInterpreter& vm = gVexActionInterpreter;
            vm.SetInstructionBudget(20000);
            for (int frame = 0; frame < 2; ++frame) {
                root->timeline->doFrameControls(nullptr, nullptr, frame, root);
                VexPseudoDisplayList pseudo;
                root->timeline->DoTemporaryFrameControls(&pseudo, frame, root);
            }
            vm.SetInstructionBudget(-1);
        }
        file.Reset();
        // Imports requested by the movie are dropped with the loader.
    }
    VexSetRuntimeHooks(&runtime.hooks);
    return 0;
}
