#include "gamedata/saves/SaveStartup.h"

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"

const char16_t kSaveBannerTitle[] = u"Encore";
const char16_t kSaveBannerRights[] = u"Sing and dance, saved";

void GameDataStartup() {
    cCommonBE::init();
    cFeBE::init();
    cGameBE::init();
    cOptionsBE::init();
    cScreensBE::init();
    // The index's buffers exist before any save command.
    if (ChoreoManager* choreo = ChoreoManager::GetInstance()) {
        choreo->Init();
    }
    GameMemCardMan* saves = GameMemCardMan::GetInstance();
    cMemCardBE::init();
    cCommonBE::initMissionData();
    cCommonBE::initCharacterData();
    GameMemCardMan::LoadBannerFiles();
    if (saves != nullptr) {
        saves->Init();
    }
}
