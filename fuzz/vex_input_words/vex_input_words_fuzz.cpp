// Input words from outside, fed to a running movie (the movie and the run
// are support::VexInputWordsRunner's). One runtime serves every input: the
// first loads the movie, and each later one restarts the runtime and places
// the movie again from the file kept loaded, so every input starts from the
// state a fresh runtime gives without paying for the start and the load.

#include <cstddef>
#include <cstdint>

#include "support/vex/vex_input_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Sixteen updates of input words are enough to press, hold, drag and
    // release. An input without a whole word plays nothing of its own:
    // every run places, draws and updates the movie, so the idle run is
    // inside every other. (This also keeps the runtime's start out of
    // libFuzzer's first, empty call, whose coverage is never counted.)
    if (size < 4 || size > 256) {
        return 0;
    }
    // Kept for the whole process: the runtime it holds is reachable until
    // the exit.
    static support::VexInputWordsRunner* runner =
        new support::VexInputWordsRunner(support::InputWordsRecording::kOff);
    runner->Run(data, size);
    return 0;
}
