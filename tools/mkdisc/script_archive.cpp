#include "script_archive.h"

#include <set>
#include <system_error>
#include <vector>

#include "big_writer.h"
#include "host_file.h"

namespace fs = std::filesystem;

namespace mkdisc {

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// A relative path that stays inside the disc: no root, no "..", no ".".
bool IsPlainDiscPath(const std::string& path) {
    const fs::path p(path);
    if (path.empty() || p.has_root_name() || p.has_root_directory() ||
        path.find('\\') != std::string::npos) {
        return false;
    }
    for (const fs::path& part : p) {
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
    }
    return true;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool WriteScriptArchive(const fs::path& content, const fs::path& disc, int* files,
                        std::string* error) {
    const fs::path list = content / kScriptListFolder / kScriptListName;
    std::error_code status;
    if (!fs::is_regular_file(list, status)) {
        return true;
    }
    std::string text;
    if (!bigtool::ReadHostFile(list.string(), text)) {
        return Fail(error, "cannot read " + list.string());
    }
    std::vector<bigtool::Member> members;
    std::set<std::string> seen;
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = Trim(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty() || entry[0] == '#') {
            continue;
        }
        const std::string where = list.string() + ":" + std::to_string(line) + ": ";
        if (!IsPlainDiscPath(entry)) {
            return Fail(error, where + entry + " is not a path inside the disc");
        }
        if (!seen.insert(entry).second) {
            return Fail(error, where + entry + " is listed twice");
        }
        bigtool::Member member;
        member.name = entry;
        if (!fs::is_regular_file(disc / entry, status) ||
            !bigtool::ReadHostFile((disc / entry).string(), member.data)) {
            return Fail(error, where + entry + " is not on the disc");
        }
        members.push_back(std::move(member));
    }
    bigtool::Archive archive;
    std::string why;
    if (!bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive, &why)) {
        return Fail(error, std::string(kScriptArchivePath) + ": " + why);
    }
    const fs::path target = disc / kScriptArchivePath;
    fs::create_directories(target.parent_path(), status);
    if (!bigtool::WriteHostFile(target.string(), archive.bytes)) {
        return Fail(error, "cannot write " + target.string());
    }
    if (files != nullptr) {
        ++*files;
    }
    return true;
}

}  // namespace mkdisc
