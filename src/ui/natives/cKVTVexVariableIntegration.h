#pragma once

// The game's variable integration: builds the script objects and registers
// the UI's extern variables.

#include "ui/natives/cKVTCmdTranslatorMan.h"
#include "ui/natives/cVexVariableIntegration.h"

class cKVTVexVariableIntegration final : public cVexVariableIntegration {
public:
    // Creates and publishes the fifteen script objects; the runtime must be
    // running.
    cKVTVexVariableIntegration();
    ~cKVTVexVariableIntegration() override = default;

    // The table, then the extern variables ("Overlay" answers by `overlay`).
    void Initialize(bool overlay) override;

    const cKVTCmdTranslatorMan& GetTranslatorMan() const { return mTranslatorMan; }

private:
    cKVTCmdTranslatorMan mTranslatorMan;
};
