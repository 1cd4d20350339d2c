#include "core/shell/shell_links.h"

#include "core/shell/disc_file_link.h"
#include "rvl/os.h"

namespace shell {
namespace {

// No graphics manager: the checks wait until one exists.
class StandInGraphics final : public IGraphicsLink {
public:
    bool IsInitialized() override { return false; }
    bool IsRenderIdle() override { return true; }
    uint32_t GetScreenWidth() override { return 640; }
    uint32_t GetScreenHeight() override { return 480; }
    uint32_t GetTVDisplayFormat() override { return 0; }
    void* GetCurrentFrameBuffer() override { return nullptr; }
    void* GetAAFrameBuffer() override { return nullptr; }
    const GXRenderModeObj* GetRenderMode() override { return nullptr; }
    void SetVICheckEnabled(bool) override {}
    void ResetDeferredRender() override {}
    void LoadShader(int32_t, bool) override {}
};

// Audio as the front end has it: initialised and in the front-end state, so
// that a disc error mutes and pauses it and the recovery runs. The volume is
// only kept.
class StandInAudio final : public IAudioLink {
public:
    bool IsAudioInited() override { return true; }
    bool IsInFE() override { return true; }
    bool IsInGame() override { return false; }
    float GetMasterVolume() override { return mVolume; }
    void SetMasterVolume(float volume) override { mVolume = volume; }
    void Pause(int32_t) override {}
    void Resume(int32_t) override {}

private:
    float mVolume = 1.0f;
};

class StandInPads final : public IPadLink {
public:
    void ClearAllVibrations() override {}
};

class StandInMovie final : public IMovieLink {
public:
    void PauseMovie() override {}
};

class StandInLocalization final : public ILocalizationLink {
public:
    bool GetLanguage(int32_t*) override { return false; }
};

class StandInApp final : public IAppLink {
public:
    cConsoleConfig* GetConsoleConfig() override { return nullptr; }
    bool GetHomeNotice(tExceptionHomeNotice*) override { return false; }
    void SetHomeNotice(const tExceptionHomeNotice&) override {}
};

class StandInSave final : public ISaveLink {
public:
    bool Exists() override { return false; }
    bool IsBusy() override { return false; }
    bool BlockHomeMenu() override { return false; }
    bool BlockReset() override { return false; }
    bool BlockPowerOff() override { return false; }
    bool ReturnToMenuRequested() override { return false; }
};

// The Home Button host until it is built: never displayed, never pressed, no
// textures.
class StandInHomeButton final : public IHomeButtonLink {
public:
    bool Exists() override { return true; }
    bool IsHBMDisplayed() override { return false; }
    bool IsHomeButtonPressed() override { return false; }
    bool HasTextures() override { return false; }
    const GXTexObj* GetHBNA() override { return nullptr; }
    void Activate() override {}
};

// Without the engine's system services: the checks sleep on the OS and no
// periodic task can be registered.
class StandInSystem final : public ISystemLink {
public:
    bool AddSyncTask(SyncTaskFunction, int32_t, int32_t, void*) override { return false; }
    void RunSyncTasks() override {}
    void YieldTicks(int32_t timerTicks) override {
        OSSleepTicks(static_cast<OSTime>(timerTicks > 0 ? timerTicks : 0) * OS_TIMER_CLOCK / 60);
    }
    void YieldMilliseconds(int32_t milliseconds) override {
        if (milliseconds <= 0)
            OSYieldThread();
        else
            OSSleepMilliseconds(milliseconds);
    }
    void RestoreTimer() override {}
};

StandInGraphics gStandInGraphics;
StandInAudio gStandInAudio;
StandInPads gStandInPads;
StandInMovie gStandInMovie;
StandInLocalization gStandInLocalization;
StandInApp gStandInApp;
StandInSave gStandInSave;
StandInHomeButton gStandInHomeButton;
DiscFileLink gStandInFiles;
StandInSystem gStandInSystem;

Links gLinks = StandInLinks();

template <typename T>
void Take(T*& slot, T* link) {
    if (link != nullptr)
        slot = link;
}

}  // namespace

Links StandInLinks() {
    return Links{&gStandInGraphics,     &gStandInAudio, &gStandInPads, &gStandInMovie,
                 &gStandInLocalization, &gStandInApp,   &gStandInSave, &gStandInHomeButton,
                 &gStandInFiles,        &gStandInSystem};
}

const Links& GetLinks() {
    return gLinks;
}

void SetLinks(const Links& links) {
    Take(gLinks.graphics, links.graphics);
    Take(gLinks.audio, links.audio);
    Take(gLinks.pads, links.pads);
    Take(gLinks.movie, links.movie);
    Take(gLinks.localization, links.localization);
    Take(gLinks.app, links.app);
    Take(gLinks.save, links.save);
    Take(gLinks.homeButton, links.homeButton);
    Take(gLinks.files, links.files);
    Take(gLinks.system, links.system);
}

void ResetLinks() {
    gStandInFiles.Forget();
    gLinks = StandInLinks();
}

}  // namespace shell
