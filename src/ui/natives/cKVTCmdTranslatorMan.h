#pragma once

// Creates the fifteen script objects of the game and publishes them to the
// UI runtime, in the order the movies expect them.

#include <cstdint>

class cVexBaseCmdTranslator;

class cKVTCmdTranslatorMan {
public:
    static constexpr int32_t kNumTranslators = 15;

    cKVTCmdTranslatorMan();
    virtual ~cKVTCmdTranslatorMan() = default;
    cKVTCmdTranslatorMan(const cKVTCmdTranslatorMan&) = delete;
    cKVTCmdTranslatorMan& operator=(const cKVTCmdTranslatorMan&) = delete;

    // The objects in registration order; they live in the runtime's pool
    // and end with the runtime.
    cVexBaseCmdTranslator* GetTranslator(int32_t index) const;

private:
    cVexBaseCmdTranslator* mTranslators[kNumTranslators] = {};
};
