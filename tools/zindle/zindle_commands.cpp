#include "zindle_commands.h"

#include "big_writer.h"
#include "core/files/zindle/ZindleFormat.h"
#include "host_file.h"
#include "zindle_bound.h"

namespace zindletool {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: zindle compress [--level 0-9] IN OUT\n"
                 "       zindle decompress IN OUT\n");
    return 2;
}

}  // namespace

int RunZindleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    std::vector<uint8_t> input;
    if (arguments[0] == "compress") {
        int level = -1;
        size_t at = 1;
        if (arguments.size() == 5 && arguments[1] == "--level") {
            const std::string& value = arguments[2];
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                return Usage(err);
            }
            level = value[0] - '0';
            at = 3;
        } else if (arguments.size() != 3) {
            return Usage(err);
        }
        if (!bigtool::ReadHostFile(arguments[at], input)) {
            std::fprintf(err, "zindle: cannot read %s\n", arguments[at].c_str());
            return 1;
        }
        if (input.size() > 0xFFFFFFFFull) {
            std::fprintf(err, "zindle: %s is larger than 4 GiB\n", arguments[at].c_str());
            return 1;
        }
        const std::vector<uint8_t> packed = bigtool::ZindlePack(input, level);
        if (packed.empty() || !bigtool::WriteHostFile(arguments[at + 1], packed)) {
            std::fprintf(err, "zindle: cannot write %s\n", arguments[at + 1].c_str());
            return 1;
        }
        std::fprintf(out, "zindle: %zu bytes into %zu\n", input.size(), packed.size());
        return 0;
    }
    if (arguments[0] == "decompress" && arguments.size() == 3) {
        if (!bigtool::ReadHostFile(arguments[1], input)) {
            std::fprintf(err, "zindle: cannot read %s\n", arguments[1].c_str());
            return 1;
        }
        qz::core::codec::ZindleHeader header;
        if (!qz::core::codec::ReadZindleHeader(input.data(), input.size(), header)) {
            std::fprintf(err, "zindle: %s is not Zindle data\n", arguments[1].c_str());
            return 1;
        }
        // A header may claim far more than its stream could ever give: the
        // claim is refused before anything is allocated for it.
        const uint64_t most = bigtool::MaxZindleOutput(input.size(), header.headerSize);
        if (header.decompressedSize > most) {
            std::fprintf(err,
                         "zindle: %s declares %u bytes, more than its %zu bytes can hold (at "
                         "most %llu)\n",
                         arguments[1].c_str(), header.decompressedSize, input.size(),
                         static_cast<unsigned long long>(most));
            return 1;
        }
        std::vector<uint8_t> result(header.decompressedSize);
        // An empty file packs into a stream of size 0: its decoder still
        // wants somewhere to write nothing.
        uint8_t nothing = 0;
        const auto decoded = qz::core::codec::DecodeZindle(
            input.data(), input.size(), result.empty() ? &nothing : result.data(), result.size());
        if (decoded.status != qz::core::codec::ZindleStatus::kDone) {
            std::fprintf(err, "zindle: %s is a malformed or truncated stream\n",
                         arguments[1].c_str());
            return 1;
        }
        if (!bigtool::WriteHostFile(arguments[2], result)) {
            std::fprintf(err, "zindle: cannot write %s\n", arguments[2].c_str());
            return 1;
        }
        std::fprintf(out, "zindle: %zu bytes into %zu\n", input.size(), result.size());
        return 0;
    }
    return Usage(err);
}

}  // namespace zindletool
