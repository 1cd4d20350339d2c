#include "save_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "core/memory/MemorySystem.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "host/nand.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace savetest {

namespace {

void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

const char16_t* RecordingServices::GetStringByName(const char* key, bool) {
    auto [entry, added] = texts_.try_emplace(key, Widen(key));
    return entry->second.c_str();
}

void RecordingServices::GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount,
                                        char* out, int outSize, bool) {
    std::string text = std::string(key);
    for (int tag = 0; tag < tagCount; ++tag) {
        text += std::string(":") + tags[tag].value;
    }
    std::snprintf(out, static_cast<size_t>(outSize), "%s", text.c_str());
}

void RecordingServices::VexCallFunction(const char* path, int argumentCount,
                                        const char* const* arguments) {
    UiCall call{path, {}};
    for (int argument = 0; argument < argumentCount; ++argument) {
        call.arguments.emplace_back(arguments[argument]);
    }
    calls.push_back(std::move(call));
}

int RecordingServices::Count(const std::string& path) const {
    int count = 0;
    for (const UiCall& call : calls) {
        count += call.path == path ? 1 : 0;
    }
    return count;
}

std::vector<UiCall> RecordingServices::Dialogs() const {
    std::vector<UiCall> dialogs;
    for (const UiCall& call : calls) {
        if (call.path == "_level0._root.gblMCOpenDialog") {
            dialogs.push_back(call);
        }
    }
    return dialogs;
}

StorageDirectory::StorageDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "encore-saves-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
    host::nand::ResetHostSettings();
    host::nand::SetRoot(path_.string());
}

StorageDirectory::~StorageDirectory() {
    host::nand::ResetHostSettings();
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

int RunSaveMachine(RecordingServices& services, const std::function<void()>& body) {
    return support::RunOnMachine([&] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        SetGameDataServices(&services);
        body();
        SetGameDataServices(nullptr);
    });
}

void StartBackEndAndSaves() {
    cCommonBE::init();
    cFeBE::init();
    cGameBE::init();
    cOptionsBE::init();
    cScreensBE::init();
    cMemCardBE::mMCOptionsDataState = cMemCardBE::tMCOptionsDataState{};
    ChoreoManager::GetInstance()->Init();
    ASSERT_NE(GameMemCardMan::GetInstance(), nullptr);
}

bool PumpUntil(const std::function<bool()>& done, int frames) {
    GameMemCardMan* manager = GameMemCardMan::GetInstance();
    for (int frame = 0; frame < frames; ++frame) {
        manager->Update();
        if (done()) {
            return true;
        }
        OSSleepMilliseconds(16);
    }
    return false;
}

bool PumpUntilReported(const RecordingServices& services, int count, int frames) {
    return PumpUntil(
        [&] {
            return services.Count("_level0._root.gblMCOPComplete") +
                       services.Count("_level0._root.gblMCOPCancel") >=
                   count;
        },
        frames);
}

}  // namespace savetest
