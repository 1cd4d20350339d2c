#include "gameflow/score/score_table_link.h"

#include "audio/game/audio_stand_ins.h"
#include "gameflow/score/cKaraokeScorer.h"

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

void InstallScoreTableLink() {
    // Static, so the registered pointer stays valid after returning.
    static cScoreTableLink link;
    Audio::SetAudioStandIns(&link);
}
