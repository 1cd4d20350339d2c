#pragma once

// Mapping of the paths that the game and its data name onto a host directory
// that stands for a console device (the disc, the flash storage). Such a path
// never leaves that directory: '/' and '\' both separate, "." and ".." are
// refused, letters match without regard to ASCII case, and a link is followed
// only when it ends inside the directory. Shared by the disc and the flash
// storage, so it is kept header-only.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host::hostpath {

inline char LowerAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = LowerAscii(c);
    }
    return lowered;
}

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Splits a device path into its names. Empty names (a leading separator, two
// separators in a row) are skipped. Returns false, leaving `names` unspecified,
// when a name is "." or "..": a path from data may not climb or stand still.
inline bool SplitPath(std::string_view path, std::vector<std::string>* names) {
    names->clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view name = path.substr(start, end - start);
        if (name == "." || name == "..") {
            return false;
        }
        if (!name.empty()) {
            names->emplace_back(name);
        }
        start = end + 1;
    }
    return true;
}

// True when `candidate` (already canonical) is `root` (canonical) or lies below it.
inline bool IsWithin(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto rootIt = root.begin();
    auto candidateIt = candidate.begin();
    for (; rootIt != root.end(); ++rootIt, ++candidateIt) {
        if (candidateIt == candidate.end() || *rootIt != *candidateIt) {
            return false;
        }
    }
    return true;
}

// The canonical form of a host directory, or an empty path when it does not
// exist or is not a directory.
inline std::filesystem::path CanonicalDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(directory, error);
    if (error || !std::filesystem::is_directory(canonical, error) || error) {
        return {};
    }
    return canonical;
}

enum class EntryKind {
    Missing,
    File,
    Directory,
};

struct FoundEntry {
    EntryKind kind = EntryKind::Missing;
    std::filesystem::path path;  // the host entry, canonical when it is a link
    std::string name;            // the host entry's own spelling of the name
};

// What a host entry is, following a link only when its target lies inside
// `root`. Anything but a regular file or a directory (a device, a pipe, a link
// that leads out) counts as missing, so that reading it can neither block nor
// leak host data.
inline FoundEntry ClassifyEntry(const std::filesystem::path& root,
                                const std::filesystem::path& entry) {
    namespace fs = std::filesystem;
    std::error_code error;
    FoundEntry found;
    fs::file_status status = fs::symlink_status(entry, error);
    if (error) {
        return found;
    }
    found.path = entry;
    found.name = entry.filename().string();
    if (fs::is_symlink(status)) {
        const fs::path target = fs::canonical(entry, error);
        if (error || !IsWithin(root, target)) {
            return FoundEntry{};
        }
        status = fs::status(target, error);
        if (error) {
            return FoundEntry{};
        }
        found.path = target;
    }
    if (fs::is_regular_file(status)) {
        found.kind = EntryKind::File;
    } else if (fs::is_directory(status)) {
        found.kind = EntryKind::Directory;
    } else {
        return FoundEntry{};
    }
    return found;
}

// The names of a host directory's entries sorted by their bytes, so that the
// choice between names differing only in case never depends on the host's
// directory order. Names starting with `hiddenPrefix` (when not empty) are left
// out.
inline std::vector<std::string> SortedNames(const std::filesystem::path& directory,
                                            std::string_view hiddenPrefix = {}) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error) {
        return names;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        std::string name = it->path().filename().string();
        if (!hiddenPrefix.empty() && name.starts_with(hiddenPrefix)) {
            continue;
        }
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Finds `name` in the host directory `directory` (which lies inside the
// canonical `root`): the exact spelling first, else the first entry, in byte
// order, that equals it without regard to ASCII case.
inline FoundEntry FindEntry(const std::filesystem::path& root,
                            const std::filesystem::path& directory, std::string_view name,
                            std::string_view hiddenPrefix = {}) {
    if (name.empty() || name.find('\0') != std::string_view::npos ||
        (!hiddenPrefix.empty() && name.starts_with(hiddenPrefix))) {
        return {};
    }
    FoundEntry exact = ClassifyEntry(root, directory / std::string(name));
    if (exact.kind != EntryKind::Missing) {
        return exact;
    }
    for (const std::string& candidate : SortedNames(directory, hiddenPrefix)) {
        if (EqualsIgnoreAsciiCase(candidate, name)) {
            FoundEntry found = ClassifyEntry(root, directory / candidate);
            if (found.kind != EntryKind::Missing) {
                return found;
            }
        }
    }
    return {};
}

}  // namespace host::hostpath
