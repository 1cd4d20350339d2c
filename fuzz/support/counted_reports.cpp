#include "counted_reports.h"

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzsupport {

#if ENCORE_FUZZ_SEARCH

namespace {

std::atomic<unsigned long> gOutputLines{0};
std::atomic<unsigned long> gErrorLines{0};
FILE* gOriginalError = nullptr;
FILE* gCountedOutput = nullptr;
FILE* gCountedError = nullptr;
const char* gTarget = "";

ssize_t CountLines(void* cookie, const char* buffer, size_t size) {
    unsigned long lines = 0;
    for (const char* at = buffer;
         (at = static_cast<const char*>(
              std::memchr(at, '\n', size - static_cast<size_t>(at - buffer)))) != nullptr;
         ++at) {
        ++lines;
    }
    static_cast<std::atomic<unsigned long>*>(cookie)->fetch_add(lines);
    return static_cast<ssize_t>(size);
}

FILE* Counter(std::atomic<unsigned long>* lines) {
    cookie_io_functions_t functions{};
    functions.write = &CountLines;
    return fopencookie(lines, "w", functions);
}

void PrintCounts() {
    std::fflush(gCountedOutput);
    std::fflush(gCountedError);
    std::fprintf(gOriginalError,
                 "%s: the game's reports counted, not printed: %lu output lines, %lu error lines\n",
                 gTarget, gOutputLines.load(), gErrorLines.load());
}

}  // namespace

void CountGameReports(const char* target) {
    if (gOriginalError != nullptr) {
        return;
    }
    gCountedOutput = Counter(&gOutputLines);
    gCountedError = Counter(&gErrorLines);
    if (gCountedOutput == nullptr || gCountedError == nullptr) {
        std::fprintf(stderr, "%s: cannot count the game's reports; they are printed\n", target);
        return;
    }
    gTarget = target;
    std::fflush(stdout);
    std::fflush(stderr);
    gOriginalError = stderr;
    stdout = gCountedOutput;
    stderr = gCountedError;
    std::atexit(&PrintCounts);
}

std::FILE* HarnessErrors() {
    return gOriginalError != nullptr ? gOriginalError : stderr;
}

#else

// A replay of the committed inputs prints what the game reports.
void CountGameReports(const char*) {}

std::FILE* HarnessErrors() {
    return stderr;
}

#endif

}  // namespace fuzzsupport
