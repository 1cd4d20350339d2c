#include "content_packers.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <vector>

#include "cacdb_writer.h"
#include "csi_writer.h"
#include "font_source.h"
#include "host_file.h"
#include "oplx_source.h"
#include "parts_source.h"
#include "registry_source.h"
#include "shape_recipe.h"
#include "source_lines.h"
#include "stagecam_recipe.h"
#include "vex_commands.h"
#include "world_commands.h"

namespace fs = std::filesystem;

namespace mkdisc {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool WriteZindle(const std::vector<uint8_t>& source, const std::string& name,
                 std::vector<uint8_t>& out, std::string* error) {
    if (source.size() > 0xFFFFFFFFull) {
        return Fail(error, name + " is larger than 4 GiB");
    }
    out = bigtool::ZindlePack(source);
    return !out.empty() || Fail(error, name + ": the encoder refused it");
}

bool WriteParts(const std::vector<uint8_t>& source, const std::string& name,
                std::vector<uint8_t>& out, std::string* error) {
    cacdbwriter::tCacdb db;
    if (!ParsePartsSource(std::string(source.begin(), source.end()), name, db, error)) {
        return false;
    }
    out = cacdbwriter::WriteCacdb(db);
    return true;
}

bool WriteRegistry(const std::vector<uint8_t>& source, const std::string& name,
                   std::vector<uint8_t>& out, std::string* error) {
    RegistrySchema schema;
    if (!ParseRegistrySource(std::string(source.begin(), source.end()), name, schema, error)) {
        return false;
    }
    out = csiwriter::WriteCsi(schema.systemId, schema.functions, schema.classes, schema.variables);
    return true;
}

bool WriteShapes(const std::vector<uint8_t>& source, const fs::path& folder,
                 const std::string& name, std::vector<uint8_t>& out, std::string* error) {
    std::string why;
    if (!shapetool::BuildShapeFile(
            std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), folder,
            &out, &why)) {
        return Fail(error, name + ": " + why);
    }
    return true;
}

// A sound-module bank source; the samples and the schema it names are found
// beside it.
bool WriteOplxBank(const std::vector<uint8_t>& source, const fs::path& folder,
                   const std::string& name, std::vector<uint8_t>& out, std::string* error) {
    std::string why;
    if (!oplxasm::AssembleBankSource(std::string(source.begin(), source.end()), folder.string(),
                                     name, out, why)) {
        return Fail(error, why);
    }
    return true;
}

constexpr SourceWriter kSourceWriters[] = {
    {".zindle-source", &WriteZindle},
    {".parts-source", &WriteParts},
    {".registry-source", &WriteRegistry},
    {".gsh.txt", nullptr, ".gsh", &WriteShapes},
    {".gfn.txt", nullptr, ".gfn", &WriteFontFromSource},
    {".world.txt", &worldgen::WriteWorldFromSource, ".big"},
    {".cam.txt", &stagecam::WriteCamFromSource, ".cam"},
    {".vexs", nullptr, ".big", &vextool::WriteVexPackageFromSource},
    {".oplx-source", nullptr, ".abk", &WriteOplxBank},
};

bool RunSourceWriter(const SourceWriter& writer, const std::vector<uint8_t>& source,
                     const fs::path& folder, const std::string& name, std::vector<uint8_t>& out,
                     std::string* error) {
    if (writer.writeInFolder != nullptr) {
        return writer.writeInFolder(source, folder, name, out, error);
    }
    return writer.write(source, name, out, error);
}

}  // namespace

bool ParseArchiveSettings(const std::string& text, ArchiveSettings& settings, std::string* error) {
    return ForEachSourceLine(
        text, kArchiveSettingsName,
        [&settings](const SourceLine& line, std::string* why) {
            const std::vector<std::string>& words = line.words;
            if (words.size() > 2) {
                return Fail(why, line.where + "one setting and at most one value a line");
            }
            const std::string& word = words[0];
            const bool hasValue = words.size() == 2;
            const std::string value = hasValue ? words[1] : "";
            if (word == "kind" && hasValue && (value == "0" || value == "1" || value == "2")) {
                settings.options.kind = static_cast<bigtool::ArchiveKind>(value[0] - '0');
            } else if (word == "trailer" && hasValue) {
                settings.options.trailer = value;
            } else if (word == "compress" && !hasValue) {
                settings.compress = true;
            } else if (word == "companion" && !hasValue) {
                settings.companion = true;
            } else if (word == "share" && !hasValue) {
                settings.options.shareIdentical = true;
            } else {
                std::string setting = word;
                if (hasValue) {
                    setting += " " + value;
                }
                return Fail(why, line.where + "unknown setting \"" + setting + "\"");
            }
            return true;
        },
        error);
}

bool IsArchiveFolder(const fs::path& path) {
    std::error_code error;
    const std::string name = path.filename().string();
    return (EndsWith(name, kArchiveFolderSuffix) || EndsWith(name, kVivArchiveFolderSuffix)) &&
           fs::is_directory(path, error);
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
        // Named by the path inside the folder as written: a member that links
        // to another file keeps its own name.
        const std::string name = entry.path().lexically_relative(folder).generic_string();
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
        if (const SourceWriter* writer = FindSourceWriter(name); writer != nullptr) {
            // A source inside an archive folder becomes the member it writes.
            const fs::path source = folder / name;
            std::vector<uint8_t> written;
            if (!RunSourceWriter(*writer, member.data, source.parent_path(), source.string(),
                                 written, error)) {
                return false;
            }
            member.data = std::move(written);
            member.name = SourceTarget(*writer, fs::path(name)).generic_string();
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

const SourceWriter* FindSourceWriter(const fs::path& path) {
    for (const SourceWriter& writer : kSourceWriters) {
        if (EndsWith(path.filename().string(), writer.suffix)) {
            return &writer;
        }
    }
    return nullptr;
}

fs::path SourceTarget(const SourceWriter& writer, const fs::path& source) {
    const std::string name = source.filename().string();
    return source.parent_path() /
           (name.substr(0, name.size() - std::string(writer.suffix).size()) + writer.targetSuffix);
}

bool WriteFromSource(const SourceWriter& writer, const fs::path& source, const fs::path& target,
                     std::string* error) {
    std::vector<uint8_t> bytes;
    if (!bigtool::ReadHostFile(source.string(), bytes)) {
        return Fail(error, "cannot read " + source.string());
    }
    std::vector<uint8_t> written;
    if (!RunSourceWriter(writer, bytes, source.parent_path(), source.filename().string(), written,
                         error)) {
        return false;
    }
    std::error_code status;
    fs::create_directories(target.parent_path(), status);
    if (!bigtool::WriteHostFile(target.string(), written)) {
        return Fail(error, "cannot write " + target.string());
    }
    return true;
}

}  // namespace mkdisc
