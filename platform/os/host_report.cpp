// Host reports to the person running the program, on the host's error output.

#include <cstdarg>
#include <cstdio>

#include "host/machine.h"
#include "rvl/hostreport.h"

namespace {

void PrintLine(const char* prefix, const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    // One write per line, so that lines from different threads never mix.
    std::fprintf(stderr, "encore: %s%s\n", prefix, line);
    std::fflush(stderr);
}

}  // namespace

void HOSTReportProblem(const char* format, ...) {
    if (host::IsRunning()) {
        host::Tick();
    }
    va_list arguments;
    va_start(arguments, format);
    PrintLine("", format, arguments);
    va_end(arguments);
}

void HOSTExitOutOfMemory(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintLine("out of memory: ", format, arguments);
    va_end(arguments);
    host::EndRun(host::kExitOutOfMemory);
}
