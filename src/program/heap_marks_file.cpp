#include "program/heap_marks_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/memory/HeapMarks.h"
#include "core/system/load_stat.h"
#include "gamedata/backend/ScreensBE.h"
#include "rvl/os.h"

namespace program {

namespace {

std::FILE* gFile = nullptr;
int gFrontEndVisits = 0;

void WriteMarks(const char* when, const char* screen) {
    if (gFile == nullptr) {
        return;
    }
    constexpr int kMaxHeaps = 8;
    Memory::tHeapMark marks[kMaxHeaps];
    const int count = Memory::collectHeapMarks(marks, kMaxHeaps);
    const int64_t ms = static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
    for (int i = 0; i < count && i < kMaxHeaps; ++i) {
        std::fprintf(gFile, "%" PRId64 " %s: %s size %u used %u high %u chunks %u", ms, when,
                     marks[i].name != nullptr ? marks[i].name : "?", marks[i].size, marks[i].used,
                     marks[i].highWater, marks[i].chunks);
        if (screen != nullptr) {
            std::fprintf(gFile, " screen %s", screen);
        }
        std::fputc('\n', gFile);
    }
    std::fflush(gFile);
}

// The front end's load has ended: the game it came back from is purged, and
// the screen it opens with has its movie loaded (which screen that is
// depends on the round left, so the line names it).
void OnLoadCheckpoint(const char* label, void*) {
    if (label != nullptr && std::strcmp(label, "cFEModule::load END") == 0) {
        char when[32];
        std::snprintf(when, sizeof when, "front-end %d", ++gFrontEndVisits);
        const char* screen = cScreensBE::getInitialScreenName();
        WriteMarks(when, screen != nullptr ? screen : "?");
    }
}

}  // namespace

bool WriteHeapMarksTo(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return false;
    }
    gFile = file;
    tLoadStat::setListener(&OnLoadCheckpoint, nullptr);
    return true;
}

void WriteHeapMarks(const char* when) {
    WriteMarks(when, nullptr);
}

}  // namespace program
