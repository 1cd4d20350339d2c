#include "ui/natives/cKVTCmdTranslatorMan.h"

#include "ui/natives/cAudioCmdTranslator.h"
#include "ui/natives/cCharacterCmdTranslator.h"
#include "ui/natives/cCursorCmdTranslator.h"
#include "ui/natives/cFlowCmdTranslator.h"
#include "ui/natives/cGameCmdTranslator.h"
#include "ui/natives/cInputCmdTranslator.h"
#include "ui/natives/cLoadCmdTranslator.h"
#include "ui/natives/cMemoryCardCmdTranslator.h"
#include "ui/natives/cOptionsCmdTranslator.h"
#include "ui/natives/cOverlayCmdTranslator.h"
#include "ui/natives/cPersistentDataCmdTranslator.h"
#include "ui/natives/cUtilCmdTranslator.h"
#include "ui/natives/pending_translators.h"

cKVTCmdTranslatorMan::cKVTCmdTranslatorMan() {
    int32_t n = 0;
    mTranslators[n++] = CreateCmdTranslator<cCreditsCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cUtilCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cInputCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cLoadCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cGameCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cFlowCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cMemoryCardCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cOptionsCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cAudioCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cOverlayCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cLanguageCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cMovieCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cPersistentDataCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cCharacterCmdTranslator>();
    mTranslators[n++] = CreateCmdTranslator<cCursorCmdTranslator>();
}

cVexBaseCmdTranslator* cKVTCmdTranslatorMan::GetTranslator(int32_t index) const {
    return index >= 0 && index < kNumTranslators ? mTranslators[index] : nullptr;
}
