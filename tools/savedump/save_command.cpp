#include "save_command.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "save_printers.h"
#include "save_text.h"

namespace savedump {

namespace {

namespace fs = std::filesystem;

// No save file is larger than "chor.bco"; anything beyond this is refused
// before it is read.
constexpr std::uintmax_t kLargestSaveFile = 1'507'328;

using Printer = bool (*)(const std::vector<uint8_t>&, std::FILE*, std::FILE*);

struct KnownFile {
    const char* name;
    Printer print;
};

constexpr KnownFile kKnownFiles[] = {
    {"prof.pro", PrintProfiles},
    {"chor.bco", PrintChoreographies},
    {"banner.bin", PrintBanner},
};

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool save dump FILE\n"
                 "  FILE is a prof.pro, chor.bco or banner.bin\n");
    return 2;
}

int Dump(const std::string& argument, std::FILE* out, std::FILE* err) {
    const fs::path path = argument;
    const std::string name = path.filename().string();
    Printer print = nullptr;
    for (const KnownFile& known : kKnownFiles) {
        if (name == known.name) {
            print = known.print;
        }
    }
    if (print == nullptr) {
        std::fprintf(err,
                     "save dump: %s: not a save file name (prof.pro, chor.bco or banner.bin)\n",
                     argument.c_str());
        return 1;
    }
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        std::fprintf(err, "save dump: %s: no such file\n", argument.c_str());
        return 1;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        std::fprintf(err, "save dump: %s: %s\n", argument.c_str(), error.message().c_str());
        return 1;
    }
    if (size == 0) {
        std::fprintf(err, "save dump: %s: the file is empty\n", argument.c_str());
        return 1;
    }
    if (size > kLargestSaveFile) {
        std::fprintf(err, "save dump: %s: wrong size: %s bytes, larger than any save file\n",
                     argument.c_str(), Grouped(size).c_str());
        return 1;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        std::fprintf(err, "save dump: %s: cannot read the file\n", argument.c_str());
        return 1;
    }
    return print(bytes, out, err) ? 0 : 1;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2 || arguments[0] != "dump") {
        return Usage(err);
    }
    return Dump(arguments[1], out, err);
}

}  // namespace savedump
