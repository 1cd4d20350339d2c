#include "gameflow/links/audio_root_link.h"

#include "audio/game/audio_stand_ins.h"
#include "shell/cUnplug.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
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
    // The root reads until there is none left, so the walk over this frame's
    // messages ends (and starts afresh next frame) on the first false.
    bool NextAudioEvent(int32_t* event) override {
        const cMsgBus* bus = cMsgBus::ms_instance;
        if (bus == nullptr) {
            mLastEvent = nullptr;
            return false;
        }
        mLastEvent = mLastEvent == nullptr ? bus->ReadFrameMsg<AudioEventMsg>()
                                           : bus->NextReadFrameMsg(mLastEvent);
        if (mLastEvent == nullptr) {
            return false;
        }
        *event = mLastEvent->mEvent;
        return true;
    }
    bool IsMicrophoneNeeded() override {
        const cUnplug* unplug = cUnplug::Monitor();
        return unplug != nullptr && unplug->isMicrophoneNeeded();
    }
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

private:
    const AudioEventMsg* mLastEvent = nullptr;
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
