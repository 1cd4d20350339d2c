#include "ui/natives/cMemoryCardCmdTranslator.h"

#include <cstring>

#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gamedata/saves/MemCardMan.h"
#include "ui/frontend/Singleton.h"
#include "ui/vex/VexValueFactory.h"

namespace {

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

GameMemCardMan* Saves() {
    return GameMemCardMan::sIsInstancied ? GameMemCardMan::GetInstance() : nullptr;
}

// The last query's result at argument 0, or -1 outside its results.
int32_t ResultArgument() {
    const int32_t index =
        cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(0), nullptr);
    return index >= 0 && index < ChoreoManager::msDefaultQueryResults.count ? index : -1;
}

// The user-made choreography "LoadChoreography" made active last, until a
// game start takes it.
bool sUserChoiceKept = false;
ChoreoHeader sUserChoice;

VexValue* Answer(eMCPopupResponse response) {
    MCPopupResponse(
        response, cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(0), nullptr));
    return Undefined();
}

}  // namespace

cMemoryCardCmdTranslator::cMemoryCardCmdTranslator() : cVexBaseCmdTranslator("FEMemoryCard") {
    Zetl::Singleton<cMemoryCardCmdTranslator>::mSingleton = this;
}

cMemoryCardCmdTranslator::~cMemoryCardCmdTranslator() {
    if (Zetl::Singleton<cMemoryCardCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cMemoryCardCmdTranslator>::mSingleton = nullptr;
    }
}

void cMemoryCardCmdTranslator::Initialize() {
    RegisterNative("PopupResponseCB", &sMethod_PopupResponseCB);
    RegisterNative("BootCheck", &sMethod_BootCheck);
    RegisterNative("MemCardCanSave", &sMethod_MemCardCanSave);
    RegisterNative("LoadChoreography", &sMethod_LoadChoreography);
    RegisterNative("SaveChoreography", &sMethod_SaveChoreography);
    RegisterNative("DeleteChoreography", &sMethod_DeleteChoreography);
    RegisterNative("Save", &sMethod_Save);
    RegisterNative("LoadChoreographyHeaders", &sMethod_LoadChoreographyHeaders);
    RegisterNative("LoadProfilesAndOptions", &sMethod_LoadProfilesAndOptions);
    RegisterNative("SaveProfilesAndOptions", &sMethod_SaveProfilesAndOptions);
    RegisterNative("PopupResponseINSSPACE", &sMethod_PopupResponseINSSPACE);
    RegisterNative("PopupResponseINSINODE", &sMethod_PopupResponseINSINODE);
    RegisterNative("PopupResponseDelete", &sMethod_PopupResponseDelete);
    RegisterNative("PopupResponseCorrupt", &sMethod_PopupResponseCorrupt);
}

VexValue* cMemoryCardCmdTranslator::sMethod_PopupResponseCB(VexValue*, int) {
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_BootCheck(VexValue*, int) {
    if (GameMemCardMan* saves = Saves()) {
        saves->Init();
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_MemCardCanSave(VexValue*, int) {
    GameMemCardMan* saves = Saves();
    const bool canSave =
        saves != nullptr && saves->mMemCardMan != nullptr && saves->mMemCardMan->mAvailable;
    return VexValueFactory::CreateBoolean(canSave);
}

VexValue* cMemoryCardCmdTranslator::sMethod_LoadChoreography(VexValue*, int) {
    ChoreoManager* manager = ChoreoManager::GetInstance();
    const int32_t index = ResultArgument();
    if (manager == nullptr || index < 0) {
        return VexValueFactory::CreateBoolean(false);
    }
    manager->SetActiveChoreography(&ChoreoManager::msDefaultQueryResults, index);
    sUserChoiceKept = manager->mActive.kind == ChoreoManager::kKindUser;
    sUserChoice = manager->mActive.GetBaseHeader();
    manager->LoadActiveChoreography();
    // A prebuilt one is read at once; a user one comes from the save manager
    // and its end is reported to the movies.
    return VexValueFactory::CreateBoolean(manager->mActive.kind == ChoreoManager::kKindPrebuilt);
}

bool cMemoryCardCmdTranslator::TakeLoadedUserChoice(ChoreoHeader& header) {
    const bool kept = sUserChoiceKept;
    sUserChoiceKept = false;
    if (kept) {
        header = sUserChoice;
    }
    return kept;
}

VexValue* cMemoryCardCmdTranslator::sMethod_SaveChoreography(VexValue*, int) {
    ChoreoManager* manager = ChoreoManager::GetInstance();
    // Only a saved user choreography is written again; anything else (a
    // prebuilt one, a recording not yet named) would land in a player's
    // slot, so the save ends unwritten.
    if (manager == nullptr || !manager->IsActiveSavedUserChoreography()) {
        GameMemCardMan::MCOpCancel();
        return Undefined();
    }
    manager->SaveActiveChoreography();
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_DeleteChoreography(VexValue*, int) {
    ChoreoManager* manager = ChoreoManager::GetInstance();
    const int32_t index = ResultArgument();
    if (manager != nullptr && index >= 0) {
        manager->DeleteUserChoreography(&ChoreoManager::msDefaultQueryResults, index);
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_Save(VexValue*, int) {
    const cVKString what = GetVexString(0);
    if (std::strcmp(what.c_str(), "all") == 0) {
        if (GameMemCardMan* saves = Saves()) {
            saves->SaveProfilesAndOptions();
        }
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_LoadChoreographyHeaders(VexValue*, int) {
    if (ChoreoManager* manager = ChoreoManager::GetInstance()) {
        manager->LoadUserCreatedIndex();
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_LoadProfilesAndOptions(VexValue*, int) {
    if (GameMemCardMan* saves = Saves()) {
        saves->LoadProfilesAndOptions();
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_SaveProfilesAndOptions(VexValue*, int) {
    if (GameMemCardMan* saves = Saves()) {
        saves->SaveProfilesAndOptions();
    }
    return Undefined();
}

VexValue* cMemoryCardCmdTranslator::sMethod_PopupResponseINSSPACE(VexValue*, int) {
    return Answer(eMCPopupResponse::kInsufficientSpace);
}

VexValue* cMemoryCardCmdTranslator::sMethod_PopupResponseINSINODE(VexValue*, int) {
    return Answer(eMCPopupResponse::kInsufficientEntries);
}

VexValue* cMemoryCardCmdTranslator::sMethod_PopupResponseDelete(VexValue*, int) {
    return Answer(eMCPopupResponse::kDelete);
}

VexValue* cMemoryCardCmdTranslator::sMethod_PopupResponseCorrupt(VexValue*, int) {
    return Answer(eMCPopupResponse::kCorrupt);
}
