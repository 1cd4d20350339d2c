/*
 * Reads a whole ".csi" block into memory, prints a summary of its header and then walks the three
 * entry tables through the registry's own readers, so the listing shows what those readers accept.
 * RunCsiCommand checks the arguments and hands the path to Dump, whose result becomes the exit
 * code.
 */
#include "csi_dump.h"

#include <fstream>
#include <iterator>

#include "core/registry/OrvikSchema.h"

namespace csiwriter {
namespace {

constexpr const char* kKindNames[] = {"function", "class", "variable"};

int Dump(const std::string& path, std::FILE* out, std::FILE* err) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::fprintf(err, "csi dump: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> block((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    const auto size = static_cast<uint32_t>(block.size());
    Orvik::detail::tSchemaHeader header{};
    // The size test comes first, so a length cut down by the cast to 32 bits never reaches
    // ReadSchemaHeader.
    if (block.size() > 0xFFFFFFFFu ||
        !Orvik::detail::ReadSchemaHeader(block.data(), size, header)) {
        std::fprintf(err, "csi dump: %s: too short for its header and entry tables\n",
                     path.c_str());
        return 1;
    }
    std::fprintf(out, "system 0x%04X: %u functions, %u classes, %u variables\n",
                 static_cast<unsigned>(static_cast<uint16_t>(header.systemId)),
                 header.functionCount, header.classCount, header.globalCount);
    // The order must match kKindNames and the kind numbers that ReadSchemaEntry takes: 0
    // functions, 1 classes, 2 variables.
    const uint16_t counts[] = {header.functionCount, header.classCount, header.globalCount};
    int failed = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (uint32_t index = 0; index < counts[kind]; ++index) {
            Orvik::detail::tSchemaEntry entry{};
            if (!Orvik::detail::ReadSchemaEntry(block.data(), size, header, kind, index, entry)) {
                std::fprintf(err, "csi dump: %s: %s %u: name outside the block\n", path.c_str(),
                             kKindNames[kind], index);
                // A bad entry is counted and skipped, so the rest of the block is still listed and
                // the exit code becomes 1 only at the end.
                ++failed;
                continue;
            }
            // Of the three kinds, only variables carry an initial value.
            if (kind == 2) {
                std::fprintf(out, "%s %d %s = %d\n", kKindNames[kind], entry.entryId, entry.name,
                             entry.initialValue);
            } else {
                std::fprintf(out, "%s %d %s\n", kKindNames[kind], entry.entryId, entry.name);
            }
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int RunCsiCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() == 2 && arguments[0] == "dump") {
        return Dump(arguments[1], out, err);
    }
    std::fprintf(err, "usage: encore-tool csi dump FILE\n");
    return 2;
}

}  // namespace csiwriter
