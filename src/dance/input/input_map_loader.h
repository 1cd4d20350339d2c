#pragma once

// Builds the input map from a map file: preprocess, parse, compile the 199
// states in order, trim. Messages go to `messages`; loading never stops on
// them, and a state that fails keeps no code and reads 0.0.

#include <memory>

#include "dance/input/InputMap.h"
#include "dance/input/input_map_io.h"

struct tInputMapLoadResult {
    std::unique_ptr<cInputMap> map;
    int32_t compiledStates = 0;  // states that got code
    int32_t textLength = 0;      // bytes of preprocessed text
};

tInputMapLoadResult LoadInputMapFile(iInputMapFiles& files, const char* path,
                                     tInputMapMessages messages);
