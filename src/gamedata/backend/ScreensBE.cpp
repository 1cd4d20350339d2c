#include "gamedata/backend/ScreensBE.h"

#include <cstring>

const char* const cScreensBE::ScreenNames[kFEScreenCount] = {
    "screens/example/introtest",
    "screens/P01_StarShowPauseMenu/P01_StarShowPauseMenu",
    "screens/AB03_DancePractice/AB03_DancePractice",
    "screens/AB05_MoveHelp/AB05_MoveHelp",
    "screens/AB05_MoveHelpSequence/AB05_MoveHelpSequence",
    "screens/AB01_Prepare/AB01_Prepare",
    "screens/S_SplashScreenVictory/SplashScreenVictory",
    "screens/B07_JudgesComments/B07_JudgesComments",
    "screens/B06_ChallengeSetup/B06_ChallengeSetup",
    "screens/B08_StarShowTally/B08_StarShowTally",
    "screens/B02_StarShowSetup/B02_StarShowSetup",
    "screens/S_CharacterSelection/CharacterSelect",
    "screens/S06_Main_Menu/S06_Main_Menu",
    "screens/example/OverlayTestScreen",
    "screens/B01_StarShow/B01_StarShow",
    "screens/A01_Academy/A01_Academy",
    "screens/CS06_EndChoreography/CS06_EndChoreography",
    "screens/A11_TrialResults/A11_TrialResults",
    "screens/A03_Upgrade/A03_Upgrade",
    "screens/S01_Title/S01_Title",
};

cScreensBE::tData cScreensBE::Data{};
char cScreensBE::currentScreen[kCurrentScreenSize] = {};

void cScreensBE::init() {
    Data.initialScreen = eFEScreen{0};
    Data.requiresBackground = false;
}

const char* cScreensBE::getInitialScreenName() {
    return getScreenName(Data.initialScreen);
}

const char* cScreensBE::getScreenName(eFEScreen screen) {
    if (screen < 0 || screen >= kFEScreenCount) {
        return nullptr;
    }
    return ScreenNames[screen];
}

const char* cScreensBE::getCurrentScreenName() {
    return currentScreen;
}

void cScreensBE::setCurrentScreenName(const char* name) {
    if (name == nullptr) {
        currentScreen[0] = '\0';
        return;
    }
    const size_t length = strnlen(name, kCurrentScreenSize - 1);
    std::memcpy(currentScreen, name, length);
    currentScreen[length] = '\0';
}
