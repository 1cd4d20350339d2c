#include "audio/game/audio_shell_link.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/music/player/cMndrMusic.h"
#include "core/shell/shell_links.h"

namespace Audio {

namespace {

class cAudioShellLink final : public shell::IAudioLink {
public:
    bool IsAudioInited() override { return cAudioInterface::getAudio() != nullptr; }
    bool IsInFE() override { return cAudioInterface::isInFE(); }
    bool IsInGame() override { return cAudioInterface::isInGame(); }
    float GetMasterVolume() override {
        cQoxAudio* root = cAudioInterface::getAudio();
        return root != nullptr ? root->GetMasterVolume() : 0.0f;
    }
    void SetMasterVolume(float volume) override {
        if (cQoxAudio* root = cAudioInterface::getAudio()) {
            root->SetMasterVolume(volume);
        }
    }
    void Pause(int32_t pauseType) override {
        if (cQoxAudio* root = cAudioInterface::getAudio()) {
            root->Pause(static_cast<PauseType>(pauseType));
        }
    }
    void Resume(int32_t pauseType) override {
        if (cQoxAudio* root = cAudioInterface::getAudio()) {
            root->Resume(static_cast<PauseType>(pauseType));
        }
    }
    void EnsureMusicPauseHappens() override {
        if (cMndrMusic* music = cAudioInterface::getMndrMusic()) {
            music->EnsurePauseHappens();
        }
    }
};

cAudioShellLink gAudioShellLink;

}  // namespace

void InstallAudioShellLink() {
    shell::Links links{};
    links.audio = &gAudioShellLink;
    shell::SetLinks(links);
}

}  // namespace Audio
