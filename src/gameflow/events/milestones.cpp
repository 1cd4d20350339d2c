#include "gameflow/events/milestones.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "audio/music/player/cMndrMusic.h"
#include "core/app/app_man.h"
#include "core/app/app_module.h"
#include "gameflow/game/iGameEvent.h"
#include "rvl/os.h"

namespace {

iMilestoneListener* gListener = nullptr;
iMilestoneListener* gObserver = nullptr;
cMilestones gMilestones;

const char* KindOf(const iGameEvent& event) {
    const int32_t type = static_cast<int32_t>(event.getGameType());
    if ((type & 64) != 0) {
        return "edition";
    }
    if ((type & 2) != 0) {
        return "karaoke";
    }
    if ((type & 1) != 0) {
        return "dance";
    }
    return "event";
}

// The module's class name as written in the code.
void ReportModule(const cAppModule* module, void* /*user*/) {
    if (module == nullptr) {
        gMilestones.ModuleSwitch("none");
        return;
    }
    const char* mangled = typeid(*module).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    gMilestones.ModuleSwitch(name.c_str());
}

}  // namespace

cMilestones& Milestones() {
    return gMilestones;
}

namespace {

// The application reports its module switches while anyone listens.
void UpdateModuleListener() {
    const bool heard = gListener != nullptr || gObserver != nullptr;
    cAppMan::setModuleListener(heard ? &ReportModule : nullptr, nullptr);
}

// Calls `call` on the listener and then the observer, where installed.
template <typename Call>
void Tell(Call&& call) {
    for (iMilestoneListener* listener : {gListener, gObserver}) {
        if (listener != nullptr) {
            call(*listener);
        }
    }
}

void ReportRegion(const char* folder, int32_t node) {
    if (gListener != nullptr) {
        gListener->MusicRegion(folder, node);
    }
}

}  // namespace

void SetMilestoneListener(iMilestoneListener* listener) {
    gListener = listener;
    UpdateModuleListener();
    // The music player tells the regions it starts only while anyone listens.
    Audio::cMndrMusic::SetRegionSignal(listener != nullptr ? &ReportRegion : nullptr);
}

void SetMilestoneObserver(iMilestoneListener* observer) {
    gObserver = observer;
    UpdateModuleListener();
}

void cMilestones::ModuleSwitch(const char* name) {
    Tell([&](iMilestoneListener& listener) { listener.ModuleSwitch(name); });
}

void cMilestones::EventState(const iGameEvent& event) {
    Tell([&](iMilestoneListener& listener) {
        listener.EventState(KindOf(event), static_cast<int32_t>(event.getGameType()),
                            event.getState());
    });
}

void cMilestones::MusicStarted(int32_t songId) {
    Tell([&](iMilestoneListener& listener) { listener.MusicStarted(songId); });
}

void cMilestones::MusicEnded(int32_t songId) {
    Tell([&](iMilestoneListener& listener) { listener.MusicEnded(songId); });
}

void cMilestones::SabotageAnnounced(int32_t kind, int32_t startMs) {
    if (gListener != nullptr) {
        gListener->SabotageAnnounced(kind, startMs);
    }
}

void cMilestones::TutorialStage(int32_t stage, int32_t phase) {
    Tell([&](iMilestoneListener& listener) { listener.TutorialStage(stage, phase); });
}

void cMilestones::FlourishLevel(int32_t dancer, int32_t level) {
    if (gListener != nullptr) {
        gListener->FlourishLevel(dancer, level);
    }
}

void cMilestones::EventResult(bool dance, int32_t player, int32_t percent) {
    Tell([&](iMilestoneListener& listener) {
        listener.EventResult(dance ? "dance" : "karaoke", player, percent);
    });
}

namespace {

// One line per milestone, and one per result in a file of their own, each
// flushed at once so that a run that is cut short still leaves what it
// reached. Either file may be missing.
class cMilestoneFile final : public iMilestoneListener {
public:
    cMilestoneFile() = default;
    ~cMilestoneFile() override {
        for (std::FILE* file : {mFile, mResults}) {
            Close(file);
        }
    }
    cMilestoneFile(const cMilestoneFile&) = delete;
    cMilestoneFile& operator=(const cMilestoneFile&) = delete;
    // Takes the file, closing the one it replaces.
    void SetMilestones(std::FILE* file) { Replace(mFile, file); }
    void SetResults(std::FILE* file) { Replace(mResults, file); }

    void ModuleSwitch(const char* name) override { Line(mFile, "module %s", name); }
    void EventState(const char* kind, int32_t /*gameType*/, int32_t state) override {
        Line(mFile, "event %s %d", kind, static_cast<int>(state));
    }
    void MusicStarted(int32_t songId) override {
        Line(mFile, "music start %d", static_cast<int>(songId));
    }
    void MusicEnded(int32_t songId) override {
        Line(mFile, "music end %d", static_cast<int>(songId));
    }
    void MusicRegion(const char* folder, int32_t node) override {
        Line(mFile, "music region %s %d", folder, static_cast<int>(node));
    }
    void SabotageAnnounced(int32_t kind, int32_t startMs) override {
        Line(mFile, "sabotage %d %d", static_cast<int>(kind), static_cast<int>(startMs));
    }
    void TutorialStage(int32_t stage, int32_t phase) override {
        Line(mFile, "tutorial %d %d", static_cast<int>(stage), static_cast<int>(phase));
    }
    void FlourishLevel(int32_t dancer, int32_t level) override {
        Line(mFile, "flourish %d %d", static_cast<int>(dancer), static_cast<int>(level));
    }
    void EventResult(const char* kind, int32_t player, int32_t percent) override {
        Line(mResults, "result %s %d %d", kind, static_cast<int>(player),
             static_cast<int>(percent));
    }

private:
    static void Close(std::FILE* file) {
        if (file != nullptr && file != stdout) {
            std::fclose(file);
        }
    }
    static void Replace(std::FILE*& slot, std::FILE* file) {
        if (slot != file) {
            Close(slot);
        }
        slot = file;
    }
    template <typename... Args>
    static void Line(std::FILE* file, const char* format, Args... args) {
        if (file == nullptr) {
            return;
        }
        const int64_t ms = static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
        std::fprintf(file, "%" PRId64 " ", ms);
        std::fprintf(file, format, args...);
        std::fputc('\n', file);
        std::fflush(file);
    }
    std::FILE* mFile = nullptr;
    std::FILE* mResults = nullptr;
};

// Kept for the whole run: the program leaves without unwinding.
cMilestoneFile& Writer() {
    static cMilestoneFile* writer = new cMilestoneFile();
    return *writer;
}

// True when `path` is the file the standard output writes to ("/dev/stdout",
// or the file stdout is redirected to). Opened a second time, it would be
// written at an offset of its own, and the console log flushed later over
// the same bytes would wipe the lines out.
bool IsStandardOutput(const char* path) {
    struct stat target {};
    struct stat out {};
    return ::stat(path, &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           target.st_dev == out.st_dev && target.st_ino == out.st_ino;
}

// Opens `path` for one of the writer's files and installs the writer; the
// standard output's own stream when `path` is where stdout goes.
bool WriteTo(const char* path, void (cMilestoneFile::*take)(std::FILE*)) {
    std::FILE* file = IsStandardOutput(path) ? stdout : std::fopen(path, "w");
    if (file == nullptr) {
        return false;
    }
    (Writer().*take)(file);
    SetMilestoneListener(&Writer());
    return true;
}

}  // namespace

bool WriteMilestonesTo(const char* path) {
    return WriteTo(path, &cMilestoneFile::SetMilestones);
}

bool WriteResultsTo(const char* path) {
    return WriteTo(path, &cMilestoneFile::SetResults);
}
