/*
 * Runs the dump command in-process and returns its printed text by way of a temporary file.
 */
#include "save_dump.h"

#include <cstdio>

#include "save_command.h"

namespace gameflow_test {

std::string SaveDump(const std::filesystem::path& file) {
    std::FILE* out = std::tmpfile();
    std::FILE* sink = std::fopen("/dev/null", "w");
    savedump::RunSaveCommand({"dump", file.string()}, out, sink);
    std::fclose(sink);
    std::rewind(out);
    std::string text;
    char line[256];
    // Lines over 255 characters arrive in pieces, which appending rejoins.
    while (std::fgets(line, sizeof line, out) != nullptr) {
        text += line;
    }
    std::fclose(out);
    return text;
}

}  // namespace gameflow_test
