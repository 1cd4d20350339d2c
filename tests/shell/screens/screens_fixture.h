#pragma once

// A machine for the shell's screens: the engine's memory and files over a
// disc folder, the graphics manager, the pad cache with the four remotes
// replaying an input script, and an application object whose tick the test
// moves on.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/shell/shell_links.h"

namespace screens_test {

// The application: the Home menu is available unless told otherwise; each
// advance moves the tick on as the timer thread does.
class tTestApp final : public cAppMan {
public:
    bool isHomeButtonAvailable() override { return homeAvailable; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return false; }
    void timerCallback() override {}
    void advance(uint32_t ticks) {
        for (uint32_t i = 0; i < ticks; ++i) {
            timerFunction();
        }
    }

    bool homeAvailable = true;
};

// Records what the Home menu asks of the audio, and lets a test look at the
// game's state at the moment the menu pauses the audio (inside the menu).
class tAudioLog final : public shell::IAudioLink {
public:
    bool IsAudioInited() override { return true; }
    bool IsInFE() override { return true; }
    bool IsInGame() override { return false; }
    float GetMasterVolume() override { return volume; }
    void SetMasterVolume(float v) override { volume = v; }
    void Pause(int32_t type) override {
        calls.push_back("pause " + std::to_string(type));
        if (onPause) {
            onPause();
        }
    }
    void Resume(int32_t type) override { calls.push_back("resume " + std::to_string(type)); }
    void FadeOutMasterVolume(float seconds) override {
        calls.push_back("fade out " + std::to_string(seconds).substr(0, 3));
    }
    void FadeInMasterVolume(float seconds) override {
        calls.push_back("fade in " + std::to_string(seconds).substr(0, 3));
    }

    float volume = 1.0f;
    std::vector<std::string> calls;
    std::function<void()> onPause;
};

// One file of the test disc: its path and bytes.
struct DiscFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// A shape file of one `width` x `height` picture of `type` ("565", "5A3").
std::vector<uint8_t> ShapeFile(int width, int height, const char* type);
// A BIG archive of the given members.
std::vector<uint8_t> Archive(const std::vector<DiscFile>& members);
// Writes the files below `root`.
void WriteDisc(const std::filesystem::path& root, const std::vector<DiscFile>& files);

// Runs `body` on a machine with the engine files over `root`, the console's
// language and aspect ratio set first, the graphics manager started, the
// pad cache of the four remotes published, and `script` replayed by them.
void RunScreens(const std::filesystem::path& root, const std::string& script, uint8_t language,
                bool wide, const std::function<void(tTestApp&)>& body);

// One frame: a retrace, then the pad cache takes the remotes' samples as the
// timer thread does.
void NextFrame();

}  // namespace screens_test
