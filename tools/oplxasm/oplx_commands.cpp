/*
 * Checks the argument count, then either assembles a source in memory and writes the image, or
 * loads a bank and prints its dump. Nothing is written unless assembly succeeded. Messages go to
 * err and the dump to out; the exit code is 2 for wrong usage, 1 for a failed operation and 0 for
 * success.
 */
#include "oplx_commands.h"

#include <fstream>
#include <iterator>

#include "oplx_source.h"

namespace oplxasm {
namespace {

// Replaces whatever the path held. A file that did not open gives false too, because its stream is
// already in a failed state. An empty vector leaves an empty file, which is how the --ast output
// is made.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool oplx asm SOURCE OUT.abk [--ast OUT.ast]\n"
                 "       encore-tool oplx dump BANK\n");
    return 2;
}

}  // namespace

int RunOplxCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    if (arguments[0] == "asm") {
        if (arguments.size() != 3 && !(arguments.size() == 5 && arguments[3] == "--ast")) {
            return Usage(err);
        }
        std::vector<uint8_t> image;
        std::string message;
        if (!AssembleBankFile(arguments[1], image, message)) {
            std::fprintf(err, "%s\n", message.c_str());
            return 1;
        }
        // No sample of these banks is streamed: the stream file holds nothing.
        if (!WriteFile(arguments[2], image) ||
            (arguments.size() == 5 && !WriteFile(arguments[4], {}))) {
            std::fprintf(err, "oplx: cannot write %s\n", arguments[2].c_str());
            return 1;
        }
        return 0;
    }
    if (arguments[0] == "dump") {
        if (arguments.size() != 2) {
            return Usage(err);
        }
        std::ifstream file(arguments[1], std::ios::binary);
        if (!file) {
            std::fprintf(err, "oplx: cannot read %s\n", arguments[1].c_str());
            return 1;
        }
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        const std::string text = DumpBank(image);
        std::fputs(text.c_str(), out);
        // The text is printed either way; only a dump that begins with "refused" turns the exit
        // code to 1.
        return text.rfind("refused", 0) == 0 ? 1 : 0;
    }
    return Usage(err);
}

}  // namespace oplxasm
