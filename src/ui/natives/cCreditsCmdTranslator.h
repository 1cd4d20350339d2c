#pragma once

// "FECredits": the credits list for the credits movie, one entry at a time.
// The object owns the credits manager, which reads the list when the object
// is made.

#include <cstdint>

#include "ui/natives/cVexBaseCmdTranslator.h"

class cCreditsManager;

class cCreditsCmdTranslator final : public cVexBaseCmdTranslator {
public:
    // "Text" is widened into this many UTF-16 units, terminator included:
    // longer credit texts are cut.
    static constexpr int32_t kTextUnits = 140;

    cCreditsCmdTranslator();
    ~cCreditsCmdTranslator() override;
    void Initialize() override;

    static VexValue* sMethod_GetLine(VexValue*, int);
    static VexValue* sMethod_GetSettings(VexValue*, int);

    cCreditsManager* GetCreditsManager() const { return mCreditsManager; }

private:
    cCreditsManager* mCreditsManager = nullptr;
};
