#pragma once

// A machine with video, graphics and a disc for the console-shell tests, and
// recording stand-ins for every service the shell talks to.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shell/console_config.h"
#include "core/shell/shell_links.h"
#include "host/machine.h"
#include "platform/dvd/temp_tree.h"
#include "rvl/gx.h"

namespace shell_test {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kFrameBufferBytes = size_t{kWidth} * kHeight * 2;

// The graphics manager: two frame buffers in MEM1, the standard render mode.
class TestGraphics final : public shell::IGraphicsLink {
public:
    bool IsInitialized() override { return initialized; }
    bool IsRenderIdle() override;
    uint32_t GetScreenWidth() override { return kWidth; }
    uint32_t GetScreenHeight() override { return kHeight; }
    uint32_t GetTVDisplayFormat() override { return tvFormat; }
    void* GetCurrentFrameBuffer() override { return frameBuffer; }
    void* GetAAFrameBuffer() override { return aaFrameBuffer; }
    const GXRenderModeObj* GetRenderMode() override { return &GXNtsc480IntDf; }
    void SetVICheckEnabled(bool enabled) override { viCheckEnabled = enabled; }
    void ResetDeferredRender() override { ++deferredResets; }
    void LoadShader(int32_t index, bool force) override {
        shaderLoads.push_back(index);
        (void)force;
    }

    bool initialized = true;
    uint32_t tvFormat = 0;
    uint8_t* frameBuffer = nullptr;
    uint8_t* aaFrameBuffer = nullptr;
    bool viCheckEnabled = true;
    int deferredResets = 0;
    std::vector<int32_t> shaderLoads;

    // Every message box shown, with its time: the box asks whether the
    // renderer is idle right after it took its message.
    struct Shown {
        int32_t message;
        OSTime at;
    };
    std::vector<Shown> shown;
};

class TestAudio final : public shell::IAudioLink {
public:
    bool IsAudioInited() override { return inited; }
    bool IsInFE() override { return inFrontEnd; }
    bool IsInGame() override { return inGame; }
    float GetMasterVolume() override { return volume; }
    void SetMasterVolume(float value) override {
        volume = value;
        volumes.push_back(value);
    }
    void Pause(int32_t type) override { pauses.push_back(type); }
    void Resume(int32_t type) override { resumes.push_back(type); }

    bool inited = true;
    bool inFrontEnd = true;
    bool inGame = false;
    float volume = 1.0f;
    std::vector<float> volumes;
    std::vector<int32_t> pauses;
    std::vector<int32_t> resumes;
};

class TestPads final : public shell::IPadLink {
public:
    void ClearAllVibrations() override { ++clears; }
    int clears = 0;
};

class TestMovie final : public shell::IMovieLink {
public:
    void PauseMovie() override { ++pauses; }
    int pauses = 0;
};

class TestLocalization final : public shell::ILocalizationLink {
public:
    bool GetLanguage(int32_t* value) override {
        if (language < 0)
            return false;
        *value = language;
        return true;
    }
    int32_t language = -1;  // no localisation
};

class TestApp final : public shell::IAppLink {
public:
    cConsoleConfig* GetConsoleConfig() override { return config; }
    bool GetHomeNotice(shell::tExceptionHomeNotice* out) override {
        *out = notice;
        return true;
    }
    void SetHomeNotice(const shell::tExceptionHomeNotice& value) override { notice = value; }

    cConsoleConfig* config = nullptr;
    shell::tExceptionHomeNotice notice;
};

class TestSave final : public shell::ISaveLink {
public:
    bool Exists() override { return true; }
    bool IsBusy() override { return busy; }
    bool BlockHomeMenu() override { return blockHomeMenu; }
    bool BlockReset() override { return blockReset; }
    bool BlockPowerOff() override { return blockPowerOff; }
    bool ReturnToMenuRequested() override { return returnToMenu; }

    bool busy = false;
    bool blockHomeMenu = false;
    bool blockReset = false;
    bool blockPowerOff = false;
    bool returnToMenu = false;
};

class TestHomeButton final : public shell::IHomeButtonLink {
public:
    bool Exists() override { return true; }
    bool IsHBMDisplayed() override { return displayed; }
    bool IsHomeButtonPressed() override { return pressed; }
    bool HasTextures() override { return textures; }
    const GXTexObj* GetHBNA() override { return nullptr; }
    void Activate() override { ++activations; }

    int activations = 0;
    bool displayed = false;
    bool pressed = false;
    bool textures = true;
};

class TestSystem final : public shell::ISystemLink {
public:
    bool AddSyncTask(shell::SyncTaskFunction function, int32_t period, int32_t delay,
                     void*) override {
        task = function;
        taskPeriod = period;
        taskDelay = delay;
        return true;
    }
    void RunSyncTasks() override { ++taskRuns; }
    void YieldTicks(int32_t ticks) override { OSSleepTicks(OS_TIMER_CLOCK / 60 * ticks); }
    void YieldMilliseconds(int32_t ms) override { OSSleepMilliseconds(ms); }
    void RestoreTimer() override { ++timerRestores; }

    shell::SyncTaskFunction task = nullptr;
    int32_t taskPeriod = 0;
    int32_t taskDelay = 0;
    int taskRuns = 0;
    int timerRestores = 0;
};

// The spin-up files the recovery reads.
extern const char* const kSpinUpFiles[3];

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the three spin-up files and the probe file onto the test disc.
    void WriteSpinUpFiles();
    // Boots a machine with video, graphics and the disc, links the recording
    // services, fills the frame buffer with a mid-grey picture and runs
    // `body`; returns the run's exit code. `atExit` runs when the run ends
    // (the frame buffer is still there).
    int Run(const std::function<void()>& body, const std::function<void()>& atExit = {});

    // The picture in the frame buffer as RGB rows.
    std::vector<uint8_t> FrameBufferRgb() const;

    testing_support::TempTree disc_;
    TestGraphics graphics_;
    TestAudio audio_;
    TestPads pads_;
    TestMovie movie_;
    TestLocalization localization_;
    TestApp app_;
    TestSave save_;
    TestHomeButton homeButton_;
    TestSystem system_;
};

// Ends the run at virtual time `at` with `code` (a check that never returns).
void EndRunAt(OSTime at, int code);

}  // namespace shell_test
