#include "gameflow/links/audio_root_link.h"

#include "audio/game/audio_stand_ins.h"
#include "gameflow/kvt_app.h"
#include "gameflow/score/cKaraokeScorer.h"

namespace {

class cAudioRootLink final : public Audio::iAudioStandIns {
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

void InstallAudioRootLink() {
    static cAudioRootLink link;
    Audio::iAudioStandIns* current = &Audio::AudioStandIns();
    if (current != &link) {
        link.mNext = current;
        Audio::SetAudioStandIns(&link);
    }
}
