#include "content_packers.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <vector>

#include "host_file.h"

namespace fs = std::filesystem;

namespace mkdisc {

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool ParseArchiveSettings(const std::string& text, ArchiveSettings& settings, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string word;
        std::string value;
        std::string extra;
        if (!(words >> word)) {
            continue;
        }
        const bool hasValue = static_cast<bool>(words >> value);
        const bool hasExtra = static_cast<bool>(words >> extra);
        const std::string where = "archive.txt line " + std::to_string(number) + ": ";
        if (hasExtra) {
            return Fail(error, where + "one setting and at most one value a line");
        }
        if (word == "kind" && hasValue && (value == "0" || value == "1" || value == "2")) {
            settings.options.kind = static_cast<bigtool::ArchiveKind>(value[0] - '0');
        } else if (word == "trailer" && hasValue) {
            settings.options.trailer = value;
        } else if (word == "compress" && !hasValue) {
            settings.compress = true;
        } else if (word == "companion" && !hasValue) {
            settings.companion = true;
        } else {
            return Fail(error, where + "unknown setting \"" + line + "\"");
        }
    }
    return true;
}

bool IsArchiveFolder(const fs::path& path) {
    std::error_code error;
    return EndsWith(path.filename().string(), kArchiveFolderSuffix) &&
           fs::is_directory(path, error);
}

bool IsZindleSource(const fs::path& path) {
    return EndsWith(path.filename().string(), kZindleSourceSuffix);
}

fs::path ZindleTarget(const fs::path& source) {
    const std::string name = source.filename().string();
    return source.parent_path() /
           name.substr(0, name.size() - std::string(kZindleSourceSuffix).size());
}

bool PackArchiveFolder(const fs::path& folder, const fs::path& target, std::string* error) {
    ArchiveSettings settings;
    std::vector<uint8_t> bytes;
    const fs::path settingsPath = folder / kArchiveSettingsName;
    std::error_code status;
    if (fs::exists(settingsPath, status)) {
        if (!bigtool::ReadHostFile(settingsPath.string(), bytes)) {
            return Fail(error, "cannot read " + settingsPath.string());
        }
        std::string why;
        if (!ParseArchiveSettings(std::string(bytes.begin(), bytes.end()), settings, &why)) {
            return Fail(error, folder.string() + ": " + why);
        }
    }
    // Members in name order, so that the same folder gives the same archive
    // on every host.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder, status)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (name != kArchiveSettingsName && fs::path(name).filename() != "README.md") {
            names.push_back(name);
        }
    }
    if (status) {
        return Fail(error, folder.string() + ": " + status.message());
    }
    std::sort(names.begin(), names.end());
    std::vector<bigtool::Member> members;
    for (const std::string& name : names) {
        bigtool::Member member;
        member.name = name;
        member.compress = settings.compress;
        if (!bigtool::ReadHostFile((folder / name).string(), member.data)) {
            return Fail(error, "cannot read " + (folder / name).string());
        }
        members.push_back(std::move(member));
    }
    bigtool::Archive archive;
    std::string why;
    if (!bigtool::WriteArchive(members, settings.options, archive, &why)) {
        return Fail(error, folder.string() + ": " + why);
    }
    fs::create_directories(target.parent_path(), status);
    if (!bigtool::WriteHostFile(target.string(), archive.bytes)) {
        return Fail(error, "cannot write " + target.string());
    }
    if (settings.companion) {
        // The archive device looks for the header copy under the archive's
        // name with its last extension replaced.
        fs::path companion = target;
        companion.replace_extension(".bh");
        if (!bigtool::WriteHostFile(companion.string(), archive.Companion())) {
            return Fail(error, "cannot write " + companion.string());
        }
    }
    return true;
}

bool PackZindleSource(const fs::path& source, const fs::path& target, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!bigtool::ReadHostFile(source.string(), bytes)) {
        return Fail(error, "cannot read " + source.string());
    }
    if (bytes.size() > 0xFFFFFFFFull) {
        return Fail(error, source.string() + " is larger than 4 GiB");
    }
    const std::vector<uint8_t> packed = bigtool::ZindlePack(bytes);
    std::error_code status;
    fs::create_directories(target.parent_path(), status);
    if (packed.empty() || !bigtool::WriteHostFile(target.string(), packed)) {
        return Fail(error, "cannot write " + target.string());
    }
    return true;
}

}  // namespace mkdisc
