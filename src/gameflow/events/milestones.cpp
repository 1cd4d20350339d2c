#include "gameflow/events/milestones.h"

#include <cxxabi.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "core/app/app_man.h"
#include "core/app/app_module.h"
#include "gameflow/game/iGameEvent.h"
#include "rvl/os.h"

namespace {

iMilestoneListener* gListener = nullptr;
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

void SetMilestoneListener(iMilestoneListener* listener) {
    gListener = listener;
    cAppMan::setModuleListener(listener != nullptr ? &ReportModule : nullptr, nullptr);
}

void cMilestones::ModuleSwitch(const char* name) {
    if (gListener != nullptr) {
        gListener->ModuleSwitch(name);
    }
}

void cMilestones::EventState(const iGameEvent& event) {
    if (gListener != nullptr) {
        gListener->EventState(KindOf(event), static_cast<int32_t>(event.getGameType()),
                              event.getState());
    }
}

void cMilestones::MusicStarted(int32_t songId) {
    if (gListener != nullptr) {
        gListener->MusicStarted(songId);
    }
}

void cMilestones::MusicEnded(int32_t songId) {
    if (gListener != nullptr) {
        gListener->MusicEnded(songId);
    }
}

namespace {

// One line per milestone, flushed at once so that a run that is cut short
// still leaves what it reached.
class cMilestoneFile final : public iMilestoneListener {
public:
    explicit cMilestoneFile(std::FILE* file) : mFile(file) {}
    ~cMilestoneFile() override { std::fclose(mFile); }
    cMilestoneFile(const cMilestoneFile&) = delete;
    cMilestoneFile& operator=(const cMilestoneFile&) = delete;
    void ModuleSwitch(const char* name) override { Line("module %s", name); }
    void EventState(const char* kind, int32_t /*gameType*/, int32_t state) override {
        Line("event %s %d", kind, static_cast<int>(state));
    }
    void MusicStarted(int32_t songId) override { Line("music start %d", static_cast<int>(songId)); }
    void MusicEnded(int32_t songId) override { Line("music end %d", static_cast<int>(songId)); }

private:
    template <typename... Args>
    void Line(const char* format, Args... args) {
        const int64_t ms = static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
        std::fprintf(mFile, "%" PRId64 " ", ms);
        std::fprintf(mFile, format, args...);
        std::fputc('\n', mFile);
        std::fflush(mFile);
    }
    std::FILE* mFile;
};

}  // namespace

bool WriteMilestonesTo(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return false;
    }
    // Kept for the whole run: the program leaves without unwinding.
    static cMilestoneFile* writer = nullptr;
    SetMilestoneListener(nullptr);
    delete writer;
    writer = new cMilestoneFile(file);
    SetMilestoneListener(writer);
    return true;
}
