#pragma once

// A machine for the save layer's tests: engine heap started, the flash
// storage in a fresh host directory, and a recording stand-in for the UI and
// the application, which answers every localised key with the key itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gamedata/backend/GameDataServices.h"
#include "support/ui_call_recorder.h"

namespace savetest {

using UiCall = support::UiCall;

class RecordingServices final : public iGameDataServices {
public:
    int GetLanguage() override { return language; }
    const char16_t* GetStringByName(const char* key, bool skipTilde) override;
    void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                         int outSize, bool skipTilde) override;
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return nullptr; }
    void VexCallFunction(const char* path, int argumentCount,
                         const char* const* arguments) override;
    int PushInputState() override { return ++pushes; }
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override { ++pops; }
    void ActivateBEOptions() override { ++optionsApplied; }
    void ClearLockedControllers() override {}

    // How many calls of a UI script function were made.
    int Count(const std::string& path) const;
    // The dialogs opened so far (the calls of "_level0._root.gblMCOpenDialog").
    std::vector<UiCall> Dialogs() const;

    int language = 1;
    int pushes = 0;
    int pops = 0;
    int optionsApplied = 0;
    std::vector<UiCall> calls;

private:
    std::map<std::string, std::u16string> texts_;
};

// The host directory of the flash storage for this test; kept across the
// machines a test boots, removed at its end.
class StorageDirectory {
public:
    StorageDirectory();
    ~StorageDirectory();
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Boots a machine with the engine heap, installs `services` and runs `body`
// on the main thread. Returns the run's exit code.
int RunSaveMachine(RecordingServices& services, const std::function<void()>& body);

// Start-up as the first module's load does it for the saves, without the
// boot check: the holders, the choreography index and the save manager.
void StartBackEndAndSaves();

// Runs the save manager's update once per frame (16 ms of virtual time)
// until `done` answers true or `frames` have passed; true when it did.
bool PumpUntil(const std::function<bool()>& done, int frames = 600);

// Pumps until the UI has heard of `count` completed or cancelled commands.
bool PumpUntilReported(const RecordingServices& services, int count, int frames = 600);

}  // namespace savetest
