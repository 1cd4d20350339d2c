// singergen: writes the sung line of a karaoke chart as a 22,050 Hz mono
// 16-bit WAV for the microphone (--mic FILE.wav).
//   singergen CHART.bts OUT.wav [--start SECONDS] [--karaoke-offset SECONDS]
//             [--flat-every-other] [--silent] [--singer 0|1]
// With --singer only that co-op singer's tubes and the duets are sung.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "karaoke_line.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: singergen CHART.bts OUT.wav [--start SECONDS] [--karaoke-offset SECONDS] "
                 "[--flat-every-other] [--silent] [--singer 0|1]\n");
    return 2;
}

bool ParseSeconds(const char* text, double* value) {
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(parsed >= -86400.0 && parsed <= 86400.0)) {
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    singer::SingOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--start" || arg == "--karaoke-offset") && i + 1 < argc) {
            double* target =
                arg == "--start" ? &options.startSeconds : &options.karaokeOffsetSeconds;
            if (!ParseSeconds(argv[++i], target)) {
                std::fprintf(stderr, "singergen: %s needs a number of seconds\n", arg.c_str());
                return 2;
            }
        } else if (arg == "--singer" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value != "0" && value != "1") {
                std::fprintf(stderr, "singergen: --singer is 0 (player 1) or 1 (player 2)\n");
                return 2;
            }
            options.singer = value == "0" ? 0 : 1;
        } else if (arg == "--flat-every-other") {
            options.flatEveryOther = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }
    std::ifstream in(positional[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "singergen: cannot read %s\n", positional[0].c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    singer::KaraokeLine line;
    std::string error;
    if (!singer::ReadKaraokeLine(bytes, &line, &error)) {
        std::fprintf(stderr, "singergen: %s: %s\n", positional[0].c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> wav =
        singer::WavImage(singer::SingLine(line, options), options.sampleRate);
    std::ofstream out(positional[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) {
        std::fprintf(stderr, "singergen: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
