/*
 * Answers a movie's requests for the credits entries and for the settings that move them. The
 * constructor publishes the object and creates the credits manager; the static natives get no
 * object, so they find that manager through the singleton. GetSettings tells how many entries
 * there are, and GetLine hands out one entry by index. Without a manager or a matching entry
 * GetLine answers undefined, while GetSettings still answers with a count of 0.
 */
#include "ui/natives/cCreditsCmdTranslator.h"

#include <algorithm>
#include <new>

#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "core/string/UString.h"
#include "ui/frontend/Singleton.h"
#include "ui/frontend/cCreditsManager.h"
#include "ui/vex/VexObject.h"

namespace {

// Both natives go through this look-up, so a call made while no translator exists yields null,
// which they have to test.
const cCreditsManager* Manager() {
    const cCreditsCmdTranslator* self = Zetl::Singleton<cCreditsCmdTranslator>::mSingleton;
    return self != nullptr ? self->GetCreditsManager() : nullptr;
}

}  // namespace

cCreditsCmdTranslator::cCreditsCmdTranslator() : cVexBaseCmdTranslator("FECredits") {
    Zetl::Singleton<cCreditsCmdTranslator>::mSingleton = this;
    mCreditsManager = new (Memory::kAllocMem2) cCreditsManager();
}

cCreditsCmdTranslator::~cCreditsCmdTranslator() {
    delete mCreditsManager;
    if (Zetl::Singleton<cCreditsCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cCreditsCmdTranslator>::mSingleton = nullptr;
    }
}

void cCreditsCmdTranslator::Initialize() {
    RegisterNative("GetLine", &sMethod_GetLine);
    RegisterNative("GetSettings", &sMethod_GetSettings);
}

VexValue* cCreditsCmdTranslator::sMethod_GetLine(VexValue*, int) {
    const cCreditsManager* manager = Manager();
    const int32_t index = GetVexInt(GetVexValue(0), nullptr);
    const tCreditEntry* entry = manager != nullptr ? manager->GetEntry(index) : nullptr;
    if (entry == nullptr) {
        return GetUndefinedValue();
    }
    char16_t text[kTextUnits];
    // One unit is kept for the terminator: a text of 200 units is cut to 139 and ends at
    // text[139], while one of 30 is copied whole and ends at text[30].
    const int32_t length = std::min<int32_t>(entry->text.getLength(), kTextUnits - 1);
    USTR_ncopycstr(text, entry->text.c_str(), length);
    text[length] = 0;
    VexValue* result = VexExtObject::CreateNewVexObject(5);
    AddReturnParam(result, "Font", entry->fontName.c_str());
    AddReturnParam(result, "FontSize", entry->fontSize);
    AddReturnParam(result, "Text", text);
    AddReturnParam(result, "LineSpacing", entry->lineSpacing);
    AddReturnParam(result, "LineToShow", entry->lineToShow);
    return result;
}

VexValue* cCreditsCmdTranslator::sMethod_GetSettings(VexValue*, int) {
    const cCreditsManager* manager = Manager();
    VexValue* result = VexExtObject::CreateNewVexObject(8);
    if (manager == nullptr) {
        // The other seven members stay absent here, so a movie has to look at the count first.
        AddReturnParam(result, "NumberOfCredits", int32_t{0});
        return result;
    }
    AddReturnParam(result, "NumberOfCredits", manager->GetCount());
    AddReturnParam(result, "StartX", manager->mStartX);
    AddReturnParam(result, "StartY", manager->mStartY);
    AddReturnParam(result, "EndX", manager->mEndX);
    AddReturnParam(result, "EndY", manager->mEndY);
    AddReturnParam(result, "SpeedMinimum", manager->mSpeedMinimum);
    AddReturnParam(result, "SpeedMaximum", manager->mSpeedMaximum);
    AddReturnParam(result, "SpeedIncrement", manager->mSpeedIncrement);
    return result;
}
