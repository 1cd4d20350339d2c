#include "soakgen_command.h"

#include <charconv>
#include <fstream>

#include "soak_script.h"

namespace soakgen {

namespace {

// The soak's longest run: a day of virtual time.
constexpr int64_t kMaxSeconds = 24 * 60 * 60;

bool ParseNumber(const std::string& text, uint64_t* value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last && !text.empty();
}

void Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool soakgen --seconds N --seed N [--remotes 1|2] --out FILE\n");
}

}  // namespace

int RunSoakGenCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    tSoakSettings settings;
    std::string path;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            std::fprintf(err, "soakgen: %s needs a value\n", option.c_str());
            Usage(err);
            return 2;
        }
        const std::string& value = arguments[++i];
        uint64_t number = 0;
        if (option == "--out") {
            path = value;
        } else if (option == "--seconds" && ParseNumber(value, &number) && number >= 1 &&
                   number <= static_cast<uint64_t>(kMaxSeconds)) {
            settings.seconds = static_cast<int64_t>(number);
        } else if (option == "--seed" && ParseNumber(value, &number)) {
            settings.seed = number;
        } else if (option == "--remotes" && ParseNumber(value, &number) && number >= 1 &&
                   number <= 2) {
            settings.remotes = static_cast<int32_t>(number);
        } else {
            std::fprintf(err, "soakgen: %s %s is not a usable option\n", option.c_str(),
                         value.c_str());
            Usage(err);
            return 2;
        }
    }
    if (path.empty()) {
        Usage(err);
        return 2;
    }
    std::ofstream file(path, std::ios::binary);
    file << WriteSoakScript(settings);
    if (!file.flush()) {
        std::fprintf(err, "soakgen: %s cannot be written\n", path.c_str());
        return 1;
    }
    std::fprintf(out, "soakgen: %s: %lld s of input, seed %llu, %d remote(s)\n", path.c_str(),
                 static_cast<long long>(settings.seconds),
                 static_cast<unsigned long long>(settings.seed), settings.remotes);
    return 0;
}

}  // namespace soakgen
