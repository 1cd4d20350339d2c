#include "zindle_commands.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "big_writer.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"
#include "host_allocator.h"
#include "host_file.h"

namespace zindletool {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: zindle compress [--level 0-9] IN OUT\n"
                 "       zindle decompress IN OUT\n");
    return 2;
}

// Decodes through the streaming decoder, reading the input and writing the
// output a piece at a time: neither is held whole in memory, and the output
// is never zero-filled.
int Decompress(const std::string& from, const std::string& to, std::FILE* out, std::FILE* err) {
    host::HostFileReader reader;
    std::string reason;
    if (!reader.Open(from, &reason)) {
        std::fprintf(err, "zindle: %s: %s\n", from.c_str(), reason.c_str());
        return 1;
    }
    constexpr unsigned int kPiece = 1u << 20;
    const std::unique_ptr<uint8_t[]> input(new uint8_t[kPiece]);
    int64_t got = reader.Read(input.get(), kPiece, &reason);
    if (got < 0) {
        std::fprintf(err, "zindle: %s: %s\n", from.c_str(), reason.c_str());
        return 1;
    }
    qz::core::codec::ZindleHeader header;
    if (!qz::core::codec::ReadZindleHeader(input.get(), static_cast<size_t>(got), header)) {
        std::fprintf(err, "zindle: %s is not Zindle data\n", from.c_str());
        return 1;
    }
    // A header may claim far more than its stream could ever give: the
    // claim is refused before anything is written for it. (A pipe's size is
    // not known ahead; its stream is checked as it is decoded.)
    if (reader.Size() >= 0) {
        const auto size = static_cast<uint64_t>(reader.Size());
        const uint64_t most = qz::core::codec::MaxZindleOutput(size, header.headerSize);
        if (header.decompressedSize > most) {
            std::fprintf(err,
                         "zindle: %s declares %u bytes, more than its %llu bytes can hold (at "
                         "most %llu)\n",
                         from.c_str(), header.decompressedSize,
                         static_cast<unsigned long long>(size),
                         static_cast<unsigned long long>(most));
            return 1;
        }
        if (size > 0xFFFFFFFFull) {
            std::fprintf(err, "zindle: %s is larger than 4 GiB\n", from.c_str());
            return 1;
        }
    }
    host::HostFileWriter writer;
    if (!writer.Open(to)) {
        std::fprintf(err, "zindle: cannot write %s\n", to.c_str());
        return 1;
    }
    const std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
    hostsupport::HostAllocator allocator;
    qz::core::codec::ZindleInflate inflate(&allocator);
    uint64_t consumed = static_cast<uint64_t>(got);
    bool ended = got < static_cast<int64_t>(kPiece);
    inflate.SetInputBuffer(input.get(), static_cast<unsigned int>(got));
    unsigned int result = qz::core::codec::ZindleInflate::kWorking;
    bool written = true;
    bool readFailed = false;
    while (result == qz::core::codec::ZindleInflate::kWorking && written) {
        inflate.SetOutputBuffer(piece.get(), kPiece);
        result = inflate.Exec(0);
        const unsigned int produced = kPiece - inflate.GetOutputAvailable();
        written = writer.Write(piece.get(), produced);
        if (result != qz::core::codec::ZindleInflate::kWorking ||
            inflate.GetInputAvailable() != 0) {
            continue;
        }
        if (ended) {
            // All the input given and the piece not filled: the stream
            // ended inside itself.
            if (produced < kPiece) {
                break;
            }
            continue;
        }
        got = reader.Read(input.get(), kPiece, &reason);
        if (got < 0 || consumed + static_cast<uint64_t>(got) > 0xFFFFFFFFull) {
            readFailed = true;
            break;
        }
        consumed += static_cast<uint64_t>(got);
        ended = got < static_cast<int64_t>(kPiece);
        inflate.SetInputBuffer(input.get(), static_cast<unsigned int>(got));
    }
    written = writer.Close() && written;
    if (result != qz::core::codec::ZindleInflate::kFinished || !written) {
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
        if (!written) {
            std::fprintf(err, "zindle: cannot write %s\n", to.c_str());
        } else if (readFailed) {
            std::fprintf(err, "zindle: %s: %s\n", from.c_str(),
                         got < 0 ? reason.c_str() : "is larger than 4 GiB");
        } else {
            std::fprintf(err, "zindle: %s is a malformed or truncated stream\n", from.c_str());
        }
        return 1;
    }
    const uint64_t inputSize = reader.Size() >= 0 ? static_cast<uint64_t>(reader.Size()) : consumed;
    std::fprintf(out, "zindle: %llu bytes into %llu\n", static_cast<unsigned long long>(inputSize),
                 static_cast<unsigned long long>(inflate.GetOutputTotal()));
    return 0;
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
        std::string reason;
        if (!bigtool::ReadHostFile(arguments[at], input, &reason)) {
            std::fprintf(err, "zindle: %s: %s\n", arguments[at].c_str(), reason.c_str());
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
        return Decompress(arguments[1], arguments[2], out, err);
    }
    return Usage(err);
}

}  // namespace zindletool
