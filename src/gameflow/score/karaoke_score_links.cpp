#include "gameflow/score/karaoke_score_links.h"

#include "audio/game/audio_stand_ins.h"
#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "hud/hud_karaoke_services.h"

namespace {

class cScoreTableLink final : public Audio::iAudioStandIns {
public:
    void Call(Audio::eStandInCall call) override {
        if (call == Audio::eStandInCall::kLoadScoreTables) {
            cKaraokeScorer::loadScoreTables();
        } else if (call == Audio::eStandInCall::kUnloadScoreTables) {
            cKaraokeScorer::unloadScoreTables();
        }
    }
};

}  // namespace

float CurrentKaraokeChunkScore(int32_t vertex) {
    auto* event = dynamic_cast<cChallengeEvent*>(cGameFlowMan::get()->getCurrentEvent());
    const cScoreMediator* score = event != nullptr ? event->scoreMediator() : nullptr;
    const auto* scorer =
        score != nullptr ? dynamic_cast<const cKaraokeScorer*>(score->getScorer(0)) : nullptr;
    return scorer != nullptr ? scorer->getKaraokePitchChunkScore(vertex) : cKaraokeScorer::kNoScore;
}

void InstallKaraokeScoreLinks() {
    static cScoreTableLink link;
    Audio::SetAudioStandIns(&link);
    SetHudChunkScores(&CurrentKaraokeChunkScore);
}
