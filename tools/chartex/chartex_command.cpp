/*
 * Turns one source text into a texture archive. The whole text is read into memory,
 * BuildTextureArchive packs it, and the output file is written only after both steps worked, so a
 * bad source leaves an existing output untouched. Exit status is 2 for a wrong argument count and
 * 1 for a failed read, build or write.
 */
#include "chartex_command.h"

#include "char_textures.h"
#include "host/host_file.h"

namespace chartex {

int RunCharTexCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2) {
        std::fprintf(err, "usage: encore-tool chartex SOURCE OUT\n");
        return 2;
    }
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(arguments[0], text, &reason)) {
        std::fprintf(err, "chartex: %s: %s\n", arguments[0].c_str(), reason.c_str());
        return 1;
    }
    std::vector<uint8_t> archive;
    if (!BuildTextureArchive(text, archive, &reason)) {
        std::fprintf(err, "chartex: %s: %s\n", arguments[0].c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(arguments[1], archive)) {
        std::fprintf(err, "chartex: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    std::fprintf(out, "chartex: %s (%zu bytes)\n", arguments[1].c_str(), archive.size());
    return 0;
}

}  // namespace chartex
