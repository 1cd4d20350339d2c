#include "gameflow/score/karaoke_score_links.h"

#include "audio/game/audio_stand_ins.h"
#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "hud/hud_karaoke_services.h"

namespace {

// Answers the audio root's score-table calls and its questions about the
// application's modules, and hands every other call on to the stand-ins
// that were in use before (tests install recording ones).
class cScoreTableLink final : public Audio::iAudioStandIns {
public:
    void Call(Audio::eStandInCall call) override {
        if (call == Audio::eStandInCall::kLoadScoreTables) {
            cKaraokeScorer::loadScoreTables();
        } else if (call == Audio::eStandInCall::kUnloadScoreTables) {
            cKaraokeScorer::unloadScoreTables();
        } else {
            mNext->Call(call);
        }
    }
    void SetSfxVolume(float volume) override { mNext->SetSfxVolume(volume); }
    bool NextAudioEvent(int32_t* event) override { return mNext->NextAudioEvent(event); }
    bool IsMicrophoneNeeded() override { return mNext->IsMicrophoneNeeded(); }
    bool IsMovieActive() override { return mNext->IsMovieActive(); }
    // The song player posts the end of a song and follows the beats only in
    // the game, so these answer from the application's modules once it runs.
    bool HasFrontEndModule() override {
        return KVTApp != nullptr ? KVTApp->getFEModule() != nullptr : mNext->HasFrontEndModule();
    }
    bool HasGameModule() override {
        return KVTApp != nullptr ? KVTApp->getGameModule() != nullptr : mNext->HasGameModule();
    }
    void* GetGameModule() override {
        return KVTApp != nullptr ? static_cast<void*>(KVTApp->getGameModule())
                                 : mNext->GetGameModule();
    }

    Audio::iAudioStandIns* mNext = nullptr;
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
    Audio::iAudioStandIns* current = &Audio::AudioStandIns();
    if (current != &link) {
        link.mNext = current;
        Audio::SetAudioStandIns(&link);
    }
    SetHudChunkScores(&CurrentKaraokeChunkScore);
}
