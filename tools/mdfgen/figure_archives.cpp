/*
 * Turns built figures into archive members, one MDF archive per part, and either writes them as a
 * BIG archive for each figure folder or loads them back through the game's archive classes. Both
 * ways share the step that makes the members, so the loaded parts come from the same bytes that
 * are written to the disc.
 */
#include "figure_archives.h"

#include "host/host_file.h"

namespace mdfgen {

namespace fs = std::filesystem;

std::vector<bigtool::Member> FigureMembers(const Figure& figure) {
    std::vector<bigtool::Member> members;
    for (const FigurePart& part : figure.parts) {
        bigtool::Member member;
        member.name = part.geometry + ".mnf";
        member.data = WriteArchive({WritePart(part.part)});
        members.push_back(std::move(member));
    }
    return members;
}

bool ReadFigure(const std::string& path, Figure& figure, std::string* error) {
    std::string text;
    std::string reason;
    // Building writes its reason without testing the pointer, so it gets a local string, and the
    // caller's error pointer may be null.
    if (!host::ReadHostFile(path, text, &reason) || !BuildFigure(text, figure, &reason)) {
        if (error != nullptr) {
            *error = path + ": " + reason;
        }
        return false;
    }
    return true;
}

bool LoadFigureParts(const Figure& figure, std::vector<std::unique_ptr<tMdfPart>>& parts) {
    parts.clear();
    // The members live until the loop ends, so the linked bytes stay valid while each archive is
    // in use.
    for (const bigtool::Member& member : FigureMembers(figure)) {
        cMdfArchive archive;
        if (!archive.linkArchive(member.data.data(), member.data.size())) {
            parts.clear();
            return false;
        }
        auto part = archive.getModelPartByIndex(0);
        // A non-null result from resolving means the part was refused.
        if (part == nullptr || part->Resolve() != nullptr) {
            parts.clear();
            return false;
        }
        parts.push_back(std::move(part));
    }
    return true;
}

bool WriteFigureArchives(const fs::path& content, const fs::path& disc, int* files,
                         std::string* error) {
    const fs::path folder = content / kFigureSourceFolder;
    std::error_code failure;
    // Content without a figure folder is no failure; nothing is written or counted.
    if (!fs::is_directory(folder, failure)) {
        return true;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        const fs::path source = entry.path() / kFigureSourceName;
        if (!entry.is_directory() || !fs::is_regular_file(source, failure)) {
            continue;
        }
        std::string text;
        std::string reason;
        Figure figure;
        if (!host::ReadHostFile(source.string(), text, &reason) ||
            !BuildFigure(text, figure, &reason)) {
            *error = source.string() + ": " + reason;
            return false;
        }
        bigtool::Archive archive;
        if (!bigtool::WriteArchive(FigureMembers(figure), bigtool::WriteOptions{}, archive,
                                   error)) {
            return false;
        }
        // The file is named after the text's figure line, not after the folder the text was found
        // in.
        const fs::path target = disc / "data/char" / (figure.name + "_mdlngc.big");
        fs::create_directories(target.parent_path(), failure);
        if (!host::WriteHostFile(target.string(), archive.bytes)) {
            *error = "cannot write " + target.string();
            return false;
        }
        ++*files;
    }
    return true;
}

}  // namespace mdfgen
