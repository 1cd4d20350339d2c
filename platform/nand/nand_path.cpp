#include "nand/nand_path.h"

#include <cstring>

#include "host/nand.h"
#include "rvl/nand.h"

namespace host::nand {

ResolvedPath ResolvePath(const char* path) {
    ResolvedPath resolved;
    if (path == nullptr) {
        resolved.result = NAND_RESULT_INVALID;
        return resolved;
    }
    const size_t length = ::strnlen(path, NAND_MAX_PATH);
    if (length == 0 || length >= NAND_MAX_PATH) {
        resolved.result = NAND_RESULT_INVALID;
        return resolved;
    }
    const std::string_view text(path, length);
    std::vector<std::string> names;
    if (!hostpath::SplitPath(text, &names)) {
        resolved.result = NAND_RESULT_INVALID;
        return resolved;
    }
    const bool absolute = text.front() == '/' || text.front() == '\\';
    if (absolute) {
        std::vector<std::string> home;
        hostpath::SplitPath(kHomeDirectory, &home);
        if (names.size() < home.size()) {
            resolved.result = NAND_RESULT_ACCESS;
            return resolved;
        }
        for (size_t i = 0; i < home.size(); ++i) {
            if (!hostpath::EqualsIgnoreAsciiCase(names[i], home[i])) {
                resolved.result = NAND_RESULT_ACCESS;
                return resolved;
            }
        }
        names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(home.size()));
    }
    for (const std::string& name : names) {
        if (name.starts_with(kTemporaryPrefix)) {
            resolved.result = NAND_RESULT_INVALID;
            return resolved;
        }
    }
    resolved.names = std::move(names);
    return resolved;
}

HostEntry FindHostEntry(const std::filesystem::path& root, const std::vector<std::string>& names) {
    HostEntry entry{hostpath::EntryKind::Directory, root};
    for (const std::string& name : names) {
        if (entry.kind != hostpath::EntryKind::Directory) {
            return HostEntry{};
        }
        const hostpath::FoundEntry found =
            hostpath::FindEntry(root, entry.path, name, kTemporaryPrefix);
        if (found.kind == hostpath::EntryKind::Missing) {
            return HostEntry{};
        }
        entry = HostEntry{found.kind, found.path};
    }
    return entry;
}

}  // namespace host::nand
