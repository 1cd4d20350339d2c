#include "gameflow/game/cKVTAnimBankMan.h"

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "core/files/big/BigFile.h"
#include "core/files/filesys/Manager.h"

const char* const cKVTAnimBankMan::kBankFiles[kNumBanks] = {
    "data/char/anmb.big|data/char/girl.afb",
    "data/char/anmb.big|data/char/guy.afb",
    "data/char/anmb.big|data/char/tgirl.afb",
    "data/char/anmb.big|data/char/lucian.afb",
};

namespace {

// Opens the bank archive for the duration of a bank set; a missing archive
// leaves the banks empty (each bank reports its own missing file).
void LoadBankSet(bool resolve) {
    cBigFile archive;
    archive.open(cKVTAnimBankMan::kArchive, 0);
    for (int bank = 0; bank < cKVTAnimBankMan::kNumBanks; ++bank) {
        cKVTAnimBankMan::loadBank(static_cast<unsigned char>(bank));
    }
    if (resolve && cGameAnimMap::TheGameAnimMap != nullptr) {
        cGameAnimMap::TheGameAnimMap->testResolve();
    }
    archive.close();
}

}  // namespace

void cKVTAnimBankMan::loadBank(unsigned char bank) {
    cAnimDataBase* database = cAnimDataBase::TheAnimDataBase;
    if (database == nullptr || bank >= kNumBanks || database->m_sources[bank] != nullptr) {
        return;
    }
    auto* files = qz::core::filesys::Manager::GetInstance();
    const uint32_t saved = files != nullptr ? files->mMaxReadSize : 0;
    if (files != nullptr) {
        files->mMaxReadSize = kLoadMaxReadSize;
    }
    // The host's allocator already hands out 16-byte aligned blocks.
    auto* source = new cAdfDataSource(kBankFiles[bank]);
    database->m_sources[bank] = source;
    if (cGameAnimMap::TheGameAnimMap != nullptr) {
        cGameAnimMap::TheGameAnimMap->addSource(bank, source);
    }
    if (files != nullptr) {
        files->mMaxReadSize = saved;
    }
}

void cKVTAnimBankMan::purgeBank(unsigned char bank) {
    cAnimDataBase* database = cAnimDataBase::TheAnimDataBase;
    if (database == nullptr || bank >= kNumBanks || database->m_sources[bank] == nullptr) {
        return;
    }
    cAdfDataSource* source = database->m_sources[bank];
    if (cGameAnimMap::TheGameAnimMap != nullptr) {
        cGameAnimMap::TheGameAnimMap->remSource(source);
    }
    database->m_sources[bank] = nullptr;
    cAnimDataBase::flushChanCache();
    delete source;
}

void cKVTAnimBankMan::setBanks_FE() {
    LoadBankSet(false);
}

void cKVTAnimBankMan::setBanks_Game() {
    LoadBankSet(true);
}

void cKVTAnimBankMan::purgeAllBanks() {
    for (int bank = 0; bank < kNumBanks; ++bank) {
        purgeBank(static_cast<unsigned char>(bank));
    }
}
