#pragma once

// The script objects whose natives are not written yet. Each is published
// under its name so the movies find the object; until its natives exist a
// call of one of its members yields undefined.

#include "ui/frontend/Singleton.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cCreditsCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cCreditsCmdTranslator() : cVexBaseCmdTranslator("FECredits") {
        Zetl::Singleton<cCreditsCmdTranslator>::mSingleton = this;
    }
    void Initialize() override {}
};

class cLanguageCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cLanguageCmdTranslator() : cVexBaseCmdTranslator("FELanguage") {
        Zetl::Singleton<cLanguageCmdTranslator>::mSingleton = this;
    }
    void Initialize() override {}
};

class cMovieCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cMovieCmdTranslator() : cVexBaseCmdTranslator("MovieCommand") {
        Zetl::Singleton<cMovieCmdTranslator>::mSingleton = this;
    }
    void Initialize() override {}
};
