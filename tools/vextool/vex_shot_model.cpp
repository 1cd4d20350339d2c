#include "vex_shot_model.h"

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnimBase.h"
#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"
#include "characters/population/CharModelMan.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/BigFile.h"
#include "core/memory/MemorySystem.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/characters/CACFileSource.h"
#include "gamedata/characters/CharAssembly.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/host/cVexIntegration.h"

namespace vextool {

namespace {

// The allocation flag of the console's second arena.
constexpr int kMem2 = 0x4000;
constexpr const char* kPartsDatabase = "data/char/cacdb.dat";
constexpr const char* kBankArchive = "data/char/anmb.big";
// The banks in the game's order: the girls', the guys', the trainer's and
// Lucian's.
constexpr const char* kBankFiles[4] = {
    "data/char/anmb.big|data/char/girl.afb",
    "data/char/anmb.big|data/char/guy.afb",
    "data/char/anmb.big|data/char/tgirl.afb",
    "data/char/anmb.big|data/char/lucian.afb",
};

uint8_t* LoadPartsFile(const char* path, uint32_t* size) {
    return static_cast<uint8_t*>(cVKFileSystem::Load(path, size, kMem2, false));
}

cVex3DCharacterCustomControl* Dancer(cVexIntegration& host) {
    cVexCustomControlIntegration* controls = host.GetCustomControlIntegration();
    return controls != nullptr ? controls->get3DControl() : nullptr;
}

}  // namespace

cShotCharacters::cShotCharacters() = default;

cShotCharacters::~cShotCharacters() {
    if (mSlot == kNoModel) {
        return;
    }
    if (mOwnSlots) {
        Population::cCharModelMan::purge();
    }
    Population::cCharModelMan::unregisterBigFile();
    for (auto& bank : mBanks) {
        if (bank != nullptr && mAnimMap != nullptr) {
            mAnimMap->remSource(bank.get());
        }
    }
    if (mDatabase != nullptr) {
        for (auto*& source : mDatabase->m_sources) {
            source = nullptr;
        }
    }
    cAnimDataBase::flushChanCache();
    for (auto& bank : mBanks) {
        bank.reset();
    }
    mDatabase.reset();
    mAnimMap.reset();
    if (cBECAC::mpInstance == mAssembly) {
        cBECAC::mpInstance = nullptr;
    }
    delete mAssembly;
    CACSetFileLoader(nullptr);
    gCharPresetOutfit.unload();
    if (mSlot >= 0) {
        cCommonBE::deleteCustomCharacter(mSlot);
    }
}

bool cShotCharacters::Start(int slot, bool overlay, std::string* error) {
    mSlot = slot;
    if (overlay) {
        // The game's population holds the overlay's model slots.
        Population::cCharModelMan::init(2, false);
        mOwnSlots = true;
    }
    // What the start-up load gives every character screen: the textures'
    // and outfits' tables, the animation names and banks.
    gCharTexture.load();
    gCharPresetOutfit.load();
    cRiderAnimBase::initAIAnimEventMap();
    mAnimMap = std::make_unique<cGameAnimMap>();
    mAnimMap->initMap();
    mDatabase = std::make_unique<cAnimDataBase>();
    {
        cBigFile archive;
        archive.open(kBankArchive, 0);
        for (int bank = 0; bank < 4; ++bank) {
            mBanks[bank] = std::make_unique<cAdfDataSource>(kBankFiles[bank]);
            mDatabase->m_sources[bank] = mBanks[bank].get();
            mAnimMap->addSource(bank, mBanks[bank].get());
        }
        archive.close();
    }
    // What the front end's load adds: the parts database and the
    // characters' archives.
    CACSetFileLoader(&LoadPartsFile);
    mAssembly = new (kMem2, 16) cBECAC();
    cBECAC::mpInstance = mAssembly;
    if (mAssembly == nullptr || mAssembly->Load(kPartsDatabase) != eCACLoadResult::kOk) {
        if (error != nullptr) {
            *error = std::string(kPartsDatabase) + " cannot be read";
        }
        return false;
    }
    Population::cCharModelMan::registerBigFile();
    // The title makes the first profile Kit's; a shot of another slot
    // gets the same.
    if (slot >= 0 && cCommonBE::addCustomCharacter(kCharacterKit, eOutfit{0}, 0, slot) != slot) {
        if (error != nullptr) {
            *error = "profile slot " + std::to_string(slot) + " cannot be made";
        }
        return false;
    }
    return true;
}

bool cShotCharacters::Choose(cVexIntegration& host) {
    cVex3DCharacterCustomControl* dancer = Dancer(host);
    if (dancer == nullptr || mSlot == kNoModel) {
        return false;
    }
    dancer->Set3DCharacter(mSlot);
    dancer->Load();
    dancer->SetAnimationType(kFE3DIdle);
    return true;
}

void cShotCharacters::Update() {
    if (mSlot == kNoModel) {
        return;
    }
    // The front end's module runs the assembly's update, which streams the
    // front end's slots; in game the population streams its own.
    if (mOwnSlots) {
        Population::cCharModelMan::update();
    } else if (mAssembly != nullptr) {
        mAssembly->Update();
    }
}

bool cShotCharacters::Shown(cVexIntegration& host) const {
    const cVex3DCharacterCustomControl* dancer = Dancer(host);
    return dancer != nullptr && dancer->GetShownRecipe() != nullptr;
}

}  // namespace vextool
