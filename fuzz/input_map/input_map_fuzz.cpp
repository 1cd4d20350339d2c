// Runs arbitrary text through the input-map loader: the bytes are split at
// form feeds into up to four files ("m/input1.cfg", which may include the
// others as "dance.cfg", "a.cfg" and "b.cfg"), preprocessed, parsed and
// compiled into the 199 states (the files read, includes counted, hold at
// most 8 KiB in all). The code must stay inside the map, every
// state's run must end, and queries on a pad of values from the input must
// finish.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dance/input/InputMap.h"
#include "dance/input/InputMapParser.h"
#include "dance/input/InputOpCodes.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "dance/input/input_map_loader.h"
#include "reused_host_blocks.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A state's code ends with the end word inside the map, and its jumps land
// inside its own run.
void CheckStateCode(const cInputMap& map, int32_t offset) {
    const tInputOpCode* code = map.code();
    int32_t at = offset;
    for (;;) {
        Check(at >= 0 && at < map.codeUsed());
        const int32_t op = inputcode::opcodeOf(code[at]);
        if (op == OP_END) {
            return;
        }
        if (op == OP_LOAD_CONST) {
            at += 2;
        } else if (op == OP_BRANCH_IF_ZERO || op == OP_JUMP) {
            // Skips only go forwards, so walking straight on visits every word.
            at += 1;
        } else {
            Check(op < OP_END);
            Check(inputcode::destOf(code[at]) < inputcode::kNumTempRegisters);
            at += 1;
        }
    }
}

// The input's files, handed out up to a budget of bytes in all. Includes
// may name the same files again and again up to the preprocessor's limit of
// 256 files (its own test covers that limit), which from the largest inputs
// made a megabyte and more of text to parse per input. The budget holds the
// game's own map (its two files, 7.3 KB) and is far more than fills the
// parser's statement table or node pool, so a larger one only slows every
// input. Past the budget a file cannot be read (and is not copied): the
// preprocessor reports it and goes on without it.
class BudgetFiles final : public iInputMapFiles {
public:
    static constexpr size_t kBudgetBytes = 8 << 10;
    static constexpr int kFiles = 4;

    void add(int file, const char* path, const uint8_t* data, size_t size) {
        mFiles[file] = {path, data, size};
    }
    bool load(const std::string& path, std::vector<unsigned char>& data) override {
        data.clear();
        for (const File& file : mFiles) {
            if (file.path != nullptr && path == file.path) {
                if (file.size > kBudgetBytes - mUsed) {
                    return false;
                }
                data.assign(file.data, file.data + file.size);
                mUsed += file.size;
                return true;
            }
        }
        return false;
    }

private:
    struct File {
        const char* path = nullptr;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    File mFiles[kFiles];
    size_t mUsed = 0;
};

}  // namespace

// The address sanitizer's default quarantine (256 MB of freed blocks held
// back from reuse) made every new block of an input fresh memory, so a
// quarter of the run went to page faults. An input's blocks (its files'
// copies, the preprocessed text, the map's code; the parser's pool is a kept
// block) come to far less than 16 MB, so that quarantine still holds back
// every block an input frees while it runs: a use after free is caught as
// before.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser's node pool and statement table, over 128 KiB whatever the
    // text, come from the same kept block every input.
    fuzzsupport::ReuseLargeHostBlocks();
    static const char* const kNames[] = {"m/input1.cfg", "m/dance.cfg", "m/a.cfg", "m/b.cfg"};
    BudgetFiles budget;
    size_t start = 0;
    for (int file = 0; file < BudgetFiles::kFiles && start <= size; ++file) {
        const uint8_t* cut = static_cast<const uint8_t*>(
            file < 3 ? std::memchr(data + start, '\f', size - start) : nullptr);
        const size_t end = cut != nullptr ? static_cast<size_t>(cut - data) : size;
        budget.add(file, kNames[file], data + start, end - start);
        start = end + 1;
    }

    const tInputMapLoadResult result = LoadInputMapFile(budget, kNames[0], {});
    Check(result.map != nullptr);
    const cInputMap& map = *result.map;
    Check(map.codeCapacity() == map.codeUsed());
    Check(map.parser() == nullptr);

    std::vector<float> values(96, 0.0f);
    for (size_t i = 0; i < values.size() && i < size; ++i) {
        values[i] = static_cast<float>(static_cast<int8_t>(data[i])) * 0.25f;
    }
    cInputPad pad;
    for (int update = 0; update < 5; ++update) {
        pad.update(static_cast<int32_t>(size % 97), values.data());
        for (int32_t state = 0; state < kNumInputStates; ++state) {
            const int32_t offset = map.codeOffset(state);
            if (offset >= 0) {
                if (update == 0) {
                    CheckStateCode(map, offset);
                }
                (void)map.getValue(&pad, state);
            }
        }
    }
    return 0;
}
