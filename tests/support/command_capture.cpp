#include "support/command_capture.h"

#include <gtest/gtest.h>

namespace support {

namespace {

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, read);
    }
    return text;
}

}  // namespace

CommandResult CaptureCommand(const std::function<int(std::FILE* out, std::FILE* err)>& command) {
    CommandResult result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        // Without somewhere to print, the command's output cannot be checked.
        ADD_FAILURE() << "no temporary file for the command's output";
    } else {
        result.code = command(out, err);
        result.out = ReadAll(out);
        result.err = ReadAll(err);
    }
    if (out != nullptr) {
        std::fclose(out);
    }
    if (err != nullptr) {
        std::fclose(err);
    }
    return result;
}

}  // namespace support
