/*
 * Runs the list and figure commands. Listing first gathers model archives in memory, from a plain
 * file, one named member or the ".mnf" members of a BIG archive, then links each one and prints a
 * line per part. Building reads a figure's text, packs its parts and writes one BIG archive. The
 * result is the exit code: 0 for success, 1 for a file or part that failed, 2 for wrong arguments.
 */
#include "mdf_command.h"

#include <cstring>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "core/files/big/Big.h"
#include "figure_archives.h"
#include "host/host_file.h"
#include "member_reader.h"

namespace mdfgen {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: mdf list MODEL|ARCHIVE|ARCHIVE|MEMBER\n"
                 "       mdf figure FIGURE.txt OUT.big\n");
    return 2;
}

struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Prints the failure itself, so a caller only passes the false on; nothing is added to the files
// then.
bool ReadMember(const std::string& archive, const std::string& member,
                std::vector<NamedFile>& files, std::FILE* err) {
    bigtool::MemberRead read = bigtool::ReadArchiveMember(archive, member);
    if (read.status != bigtool::MemberReadStatus::kOk) {
        std::fprintf(err, "mdf: cannot read %s from %s\n", member.c_str(), archive.c_str());
        return false;
    }
    files.push_back(NamedFile{member, std::move(read.bytes)});
    return true;
}

bool Collect(const std::string& argument, std::vector<NamedFile>& files, std::FILE* err) {
    // The first bar splits archive from member: "a.big|b.mnf" reads b.mnf out of a.big.
    if (const size_t bar = argument.find('|'); bar != std::string::npos) {
        return ReadMember(argument.substr(0, bar), argument.substr(bar + 1), files, err);
    }
    NamedFile file{argument, {}};
    std::string reason;
    if (!host::ReadHostFile(argument, file.bytes, &reason)) {
        std::fprintf(err, "mdf: %s: %s\n", argument.c_str(), reason.c_str());
        return false;
    }
    // The BIG reader is given the file's bytes by pointer, so they must stay in place until the
    // last entry is looked up; they are moved away only on the path that returns at once.
    qz::core::Big big;
    big.SetFile(file.bytes.data(), file.bytes.size());
    // Whatever is not a valid BIG archive is handed on whole, and the listing reports it if it is
    // no MDF archive either.
    if (big.GetKind() == qz::core::Big::kKindNone || !big.IsValid()) {
        files.push_back(std::move(file));
        return true;
    }
    for (int index = 0; index < big.GetCount(); ++index) {
        uint64_t offset = 0;
        uint32_t size = 0;
        const char* name = big.LocateEntry(nullptr, index, &offset, &size);
        const size_t length = name != nullptr ? std::strlen(name) : 0;
        // The length test keeps the pointer from starting before the name, and also skips an entry
        // without one.
        if (length >= 4 && std::strcmp(name + length - 4, ".mnf") == 0 &&
            !ReadMember(argument, name, files, err)) {
            return false;
        }
    }
    return true;
}

// The game reads part 0 of a character's model files; the tools list every
// header in front of the packed data.
int List(const std::string& argument, std::FILE* out, std::FILE* err) {
    std::vector<NamedFile> files;
    if (!Collect(argument, files, err)) {
        return 1;
    }
    // A bad archive sets the status and the listing goes on with the next; a bad part ends only
    // its own archive's listing. The status never returns to 0.
    int status = 0;
    for (const NamedFile& file : files) {
        cMdfArchive archive;
        if (!archive.linkArchive(file.bytes.data(), file.bytes.size())) {
            std::fprintf(err, "mdf: %s: not a model archive\n", file.name.c_str());
            status = 1;
            continue;
        }
        std::fprintf(out, "model %s\n", file.name.c_str());
        for (int index = 0; index < archive.headersBeforePackedData(); ++index) {
            auto part = archive.getModelPartByIndex(index);
            if (part == nullptr) {
                std::fprintf(err, "mdf: %s: part %d does not extract\n", file.name.c_str(), index);
                status = 1;
                break;
            }
            // The result is kept until the part's line is printed, so a refused part still shows
            // its counts before the reason.
            const char* failure = cAnimModel::plat_resolveModelPointers(*part);
            const tMdfModelHeader& h = part->header;
            std::fprintf(out,
                         "  part %d: id %d  flags %u  body %u  bones %d  morphs %d  geo-morphs %d"
                         "  blended %d  groups %d  lists %d  vertices %u\n",
                         index, h.partId, h.flags & mdf::kFlagAlternateLevel, h.bodySize,
                         h.boneCount, h.morphCount, h.geoMorphCount, h.blendedMatrixCount,
                         h.meshGroupCount, h.displayListCount, h.vertexCount);
            if (failure != nullptr) {
                std::fprintf(err, "mdf: %s part %d: %s\n", file.name.c_str(), index, failure);
                status = 1;
                break;
            }
        }
    }
    return status;
}

int BuildFigureArchive(const std::string& source, const std::string& target, std::FILE* out,
                       std::FILE* err) {
    std::string text;
    std::string reason;
    Figure figure;
    if (!host::ReadHostFile(source, text, &reason) || !BuildFigure(text, figure, &reason)) {
        std::fprintf(err, "mdf: %s: %s\n", source.c_str(), reason.c_str());
        return 1;
    }
    bigtool::Archive archive;
    // Packing comes before writing, so a figure that fails to build or pack leaves the target
    // untouched.
    if (!bigtool::WriteArchive(FigureMembers(figure), bigtool::WriteOptions{}, archive, &reason)) {
        std::fprintf(err, "mdf: %s\n", reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(target, archive.bytes)) {
        std::fprintf(err, "mdf: cannot write %s\n", target.c_str());
        return 1;
    }
    std::fprintf(out, "mdf: %zu parts into %s\n", figure.parts.size(), target.c_str());
    return 0;
}

}  // namespace

int RunMdfCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // The arguments start behind the command's own name, and their count must match exactly.
    if (arguments.size() == 2 && arguments[0] == "list") {
        return List(arguments[1], out, err);
    }
    if (arguments.size() == 3 && arguments[0] == "figure") {
        return BuildFigureArchive(arguments[1], arguments[2], out, err);
    }
    return Usage(err);
}

}  // namespace mdfgen
