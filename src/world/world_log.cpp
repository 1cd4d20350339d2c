/*
 * Formats one message into 256 bytes, cutting longer text short, and sends it to the console
 * report or stderr.
 */
#include "world/world_log.h"

#include <cstdarg>
#include <cstdio>

#include "host/machine.h"
#include "rvl/os.h"

void WorldReport(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (host::IsRunning()) {
        OSReport("%s", line);
    } else {
        std::fputs(line, stderr);
    }
}
