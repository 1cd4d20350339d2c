#include "dance/input/input_map_loader.h"

#include <memory>
#include <new>

#include "dance/input/InputPreProcessor.h"
#include "dance/input/InputStates.h"

tInputMapLoadResult LoadInputMapFile(iInputMapFiles& files, const char* path,
                                     tInputMapMessages messages) {
    tInputMapLoadResult result;
    cInputPreProcessor preprocessor(files, messages);
    int length = 0;
    std::unique_ptr<char[]> text(preprocessor.loadFileSize(path, &length));

    result.map.reset(new (std::nothrow) cInputMap());
    if (result.map == nullptr) {
        return result;
    }
    result.map->init(kNumInputStates);
    result.textLength = text != nullptr ? length : 0;
    if (result.textLength == 0) {
        // The map file could not be read (the preprocessor said so): every
        // state keeps no code rather than each reporting its missing name.
        return result;
    }
    result.map->loadMapFile(text.get(), result.textLength, messages);
    text.reset();
    for (int32_t state = 0; state < kNumInputStates; ++state) {
        if (result.map->compileMap(state, kInputStateNames[state]) >= 0) {
            result.compiledStates += 1;
        }
    }
    result.map->purgeMapFile();
    return result;
}
