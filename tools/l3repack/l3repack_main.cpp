// l3repack IN.wav OUT [--to jl31|l32p|l32s|jl30|mp30]
//
// Encodes a 16-bit WAV file's channel pairs as Layer III without the bit
// reservoir and writes them in one of the engine's forms: OUT.snr, OUT.sns
// and OUT.sek for the streamed forms ("JL31" by default), OUT.jl30 or
// OUT.mp3 for the test forms.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "l3_sample.h"
#include "wav_file.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--to")) {
        std::fprintf(stderr, "usage: l3repack IN.wav OUT [--to jl31|l32p|l32s|jl30|mp30]\n");
        return 2;
    }
    l3repack::Form form = l3repack::Form::kJl31;
    if (argc == 5 && !l3repack::ParseForm(argv[4], &form)) {
        std::fprintf(stderr, "l3repack: unknown form '%s'\n", argv[4]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "l3repack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    samplewriter::PcmWav wav;
    std::string error;
    if (!samplewriter::ReadPcmWav(bytes, &wav, &error)) {
        std::fprintf(stderr, "l3repack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    l3repack::Layer3Sample sample;
    if (!l3repack::WriteLayer3Sample(wav.channels, wav.sampleRate, form, &sample, &error)) {
        std::fprintf(stderr, "l3repack: %s\n", error.c_str());
        return 1;
    }
    const std::string base = argv[2];
    bool ok = true;
    if (form == l3repack::Form::kJl30) {
        ok = WriteFile(base + ".jl30", sample.raw);
    } else if (form == l3repack::Form::kMp30) {
        ok = WriteFile(base + ".mp3", sample.raw);
    } else {
        ok = WriteFile(base + ".snr", sample.files.snr) &&
             WriteFile(base + ".sns", sample.files.sns) &&
             WriteFile(base + ".sek", sample.files.sek);
    }
    if (!ok) {
        std::fprintf(stderr, "l3repack: cannot write %s\n", base.c_str());
        return 1;
    }
    return 0;
}
