/*
 * Carries out the adf tool's two commands: "list" prints the clips of animation banks and counts
 * how often the game's animation names are bound, and "timing" turns a recipe text into a bank
 * file. RunAdfCommand chooses by the first word and the exact number of arguments. For a listing,
 * the banks are first collected in memory and only then parsed one by one. Results go to out and
 * complaints to err; the return value is 0 for success, 1 when a file or its content fails and 2
 * for wrong usage.
 */
#include "adf_command.h"

#include <cstring>

#include "adf_writer.h"
#include "anim_banks.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/GameAnimMap.h"
#include "core/files/big/Big.h"
#include "host/host_file.h"
#include "member_reader.h"
#include "timing_recipe.h"

namespace adfgen {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(
        err,
        "usage: adf list BANK|ARCHIVE|ARCHIVE|MEMBER\n"
        "       adf timing RECIPE.txt OUT.afb   (with full motion when it names a skeleton)\n");
    return 2;
}

struct NamedBank {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The bank is filled in only after a successful read; on failure it is left as it was and the
// message has already been printed.
bool ReadMember(const std::string& archive, const std::string& member, NamedBank& bank,
                std::FILE* err) {
    bigtool::MemberRead read = bigtool::ReadArchiveMember(archive, member);
    if (read.status != bigtool::MemberReadStatus::kOk) {
        std::fprintf(err, "adf: cannot read %s from %s\n", member.c_str(), archive.c_str());
        return false;
    }
    bank.name = member;
    bank.bytes = std::move(read.bytes);
    return true;
}

// The banks BANK names: one file, one member, or every bank of an archive.
bool CollectBanks(const std::string& argument, std::vector<NamedBank>& banks, std::FILE* err) {
    // The argument is split at the first bar: "a.big|b.afb" reads member b.afb of a.big. This is
    // tested before the argument is tried as a file name.
    if (const size_t bar = argument.find('|'); bar != std::string::npos) {
        NamedBank bank;
        if (!ReadMember(argument.substr(0, bar), argument.substr(bar + 1), bank, err)) {
            return false;
        }
        banks.push_back(std::move(bank));
        return true;
    }
    NamedBank file;
    std::string reason;
    if (!host::ReadHostFile(argument, file.bytes, &reason)) {
        std::fprintf(err, "adf: %s: %s\n", argument.c_str(), reason.c_str());
        return false;
    }
    qz::core::Big big;
    big.SetFile(file.bytes.data(), file.bytes.size());
    // Whatever is not a valid archive is passed on as a single bank without a look at its content;
    // List finds out when it parses the bytes.
    if (big.GetKind() == qz::core::Big::kKindNone || !big.IsValid()) {
        file.name = argument;
        banks.push_back(std::move(file));
        return true;
    }
    for (int index = 0; index < big.GetCount(); ++index) {
        uint64_t offset = 0;
        uint32_t size = 0;
        const char* name = big.LocateEntry(nullptr, index, &offset, &size);
        if (name == nullptr) {
            continue;
        }
        const size_t length = std::strlen(name);
        // The length is tested first, as a name shorter than four characters would put the pointer
        // before its start.
        if (length < 4 || std::strcmp(name + length - 4, ".afb") != 0) {
            continue;
        }
        NamedBank bank;
        // One unreadable member ends the whole collection, so List returns 1 without printing any
        // bank.
        if (!ReadMember(argument, name, bank, err)) {
            return false;
        }
        banks.push_back(std::move(bank));
    }
    return true;
}

int List(const std::string& argument, std::FILE* out, std::FILE* err) {
    std::vector<NamedBank> banks;
    if (!CollectBanks(argument, banks, err)) {
        return 1;
    }
    cGameAnimMap map;
    map.initMap();
    // One counter per game animation name, indexed by the number that lookupGAD returns.
    int bindings[cGameAnimMap::kGameAnimCount] = {};
    int status = 0;
    for (NamedBank& bank : banks) {
        cAdfDataSource source;
        if (!source.populateFromData(bank.bytes.data(), static_cast<uint32_t>(bank.bytes.size()))) {
            // A bank that cannot be parsed makes the final result 1, but the remaining banks are
            // still listed.
            std::fprintf(err, "adf: %s: %s\n", bank.name.c_str(), source.failure());
            status = 1;
            continue;
        }
        std::fprintf(out, "bank %s: %d clips\n", bank.name.c_str(), source.entryCount());
        for (int e = 0; e < source.entryCount(); ++e) {
            const tAdfAnimEntry row = source.entry(e);
            // Negative when the hash belongs to no known name; the clip is then printed as its
            // hash, such as #0012ab34, and not counted.
            const int gad = map.lookupGAD(row.nameHash);
            char unnamed[16];
            std::snprintf(unnamed, sizeof(unnamed), "#%08x", row.nameHash);
            if (gad >= 0) {
                ++bindings[gad];
            }
            std::fprintf(out, "  %-40s frames %d  parts %d  chunks %d  triggers %d\n",
                         gad >= 0 ? cGameAnimMap::GameAnimNames[gad] : unnamed, row.frames,
                         row.parts, row.chunksPerPart, row.triggerCount);
        }
    }
    int once = 0;
    for (int gad = 0; gad < cGameAnimMap::kGameAnimCount; ++gad) {
        if (bindings[gad] == 1) {
            ++once;
        } else if (banks.size() > 1) {
            // One bank alone covers one group; the gaps matter for a set.
            std::fprintf(out, "name %s bound by %d banks\n", cGameAnimMap::GameAnimNames[gad],
                         bindings[gad]);
        }
    }
    std::fprintf(out, "%d of %d names bound by exactly one bank\n", once,
                 cGameAnimMap::kGameAnimCount);
    return status;
}

int Timing(const std::string& recipePath, const std::string& target, std::FILE* out,
           std::FILE* err) {
    std::string text;
    std::string reason;
    TimingRecipe recipe;
    Bank bank;
    std::vector<uint8_t> bytes;
    // The steps run left to right and stop at the first that fails, so reason holds that step's
    // message. The target is written only after all four succeed, which leaves an existing file
    // untouched when the recipe is bad.
    if (!host::ReadHostFile(recipePath, text, &reason) ||
        !ParseTimingRecipe(text, recipe, &reason) ||
        !BuildRecipeBank(std::filesystem::path(recipePath).parent_path(), recipe, bank, &reason) ||
        !WriteBank(bank, bytes, &reason)) {
        std::fprintf(err, "adf: %s: %s\n", recipePath.c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(target, bytes)) {
        std::fprintf(err, "adf: cannot write %s\n", target.c_str());
        return 1;
    }
    std::fprintf(out, "adf: %zu clips into %s\n", bank.clips.size(), target.c_str());
    return 0;
}

}  // namespace

int RunAdfCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // The number of arguments must match exactly, so a surplus one leads to the usage text and is
    // not ignored.
    if (arguments.size() == 2 && arguments[0] == "list") {
        return List(arguments[1], out, err);
    }
    if (arguments.size() == 3 && arguments[0] == "timing") {
        return Timing(arguments[1], arguments[2], out, err);
    }
    return Usage(err);
}

}  // namespace adfgen
