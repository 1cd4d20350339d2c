#include "gameflow/game/cMissionLoadScreenHelper.h"

#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/game_standins.h"

const tLoadScreenRow kLoadScreenDB[kLoadScreenRows] = {
    {"loading/imageloader1", "loading/imageloader1", 1},
    {"screens/B05_ControllerAssignment/B05_ControllerAssignment",
     "screens/B05_ControllerAssignment/B05_ControllerAssignment", 2},
    {"screens/A10_TrialDescription/A10_TrialDescription",
     "screens/A10_TrialDescription/A10_TrialDescription", 2},
    {"screens/CS05_TipsLoading/CS05_TipsLoading", "screens/CS05_TipsLoading/CS05_TipsLoading", 2},
    {"loading/imageloader1", "loading/imageloader1", 2},
};

int32_t cMissionLoadScreenHelper::CurrentLoadScreen = cMissionLoadScreenHelper::kNoRow;

namespace {

// The status values of the UI integration's screen-complete word.
constexpr int32_t kScreenShowing = 0;
constexpr int32_t kScreenComplete = 2;
constexpr int32_t kScreenSkipped = 3;

}  // namespace

void cMissionLoadScreenHelper::startLoadScreen(const char* movie) {
    iGameStandIns& services = GameStandIns();
    if (movie != nullptr && movie[0] != '\0') {
        m_movie = movie;
        services.SetScreenCompleteStatus(kScreenShowing);
        // A screen the overlay cannot show (its movie package is missing)
        // would never complete: it counts as no screen at all.
        if (services.DisplayScreen(movie, 0, true, false)) {
            m_skipped = false;
            m_state = kPlaying;
            return;
        }
    }
    services.SetScreenCompleteStatus(kScreenSkipped);
    m_state = kComplete;
    m_skipped = true;
}

void cMissionLoadScreenHelper::update() {
    if (m_state == kPlaying && GameStandIns().ScreenCompleteStatus() == kScreenComplete) {
        m_state = kComplete;
    }
}

bool cMissionLoadScreenHelper::completeOperation() {
    if (m_state != kComplete) {
        return false;
    }
    m_state = kIdle;
    return true;
}

bool cMissionLoadScreenHelper::isPlaying() const {
    if (m_skipped) {
        return true;
    }
    return m_state == kPlaying && GameStandIns().ScreenCompleteStatus() == kScreenSkipped;
}

void cMissionLoadScreenHelper::endLoadScreen() {
    if (!m_skipped) {
        GameStandIns().PurgeScreen();
    }
    m_skipped = false;
}

const tLoadScreenRow& cMissionLoadScreenHelper::currentRow() {
    const int32_t row = CurrentLoadScreen;
    return kLoadScreenDB[row >= 0 && row < kLoadScreenRows ? row : 0];
}

const char* cMissionLoadScreenHelper::getLoadScreen(eLoadScreenType type) {
    if (type == kLoadScreenForFlow) {
        CurrentLoadScreen = getGameLoadScreen();
    } else if (type == kLoadScreenDefault) {
        CurrentLoadScreen = 0;
    }
    const tLoadScreenRow& row = currentRow();
    return cGame::Current() != nullptr ? row.movieInGame : row.movieNoGame;
}

int32_t cMissionLoadScreenHelper::getGameLoadScreen() {
    switch (cFeBE::Data.currentFlow) {
        case kFEFlowShow: {
            const bool over = cGameBE::Data.starShow != nullptr && cGameBE::Data.starShow->over;
            return over ? 0 : 1;
        }
        case kFEFlowTrial:
            return 2;
        case kFEFlowChoreography:
            return 3;
        case kFEFlowPrepare:
            return 4;
        default:
            return 0;
    }
}

int32_t cMissionLoadScreenHelper::getLoadScreenTransitionType() {
    return currentRow().transitionType;
}
