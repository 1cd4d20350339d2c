#include "vex_commands.h"
#include "vex_natives.h"
#include "vex_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "big_writer.h"
#include "member_reader.h"
#include "vex_movie_source.h"
#include "vex_shot.h"

namespace vextool {

namespace {

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The disc names of UI movies are lower case.
std::string ShortName(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return stem;
}

}  // namespace

bool WritePackage(const std::string& shortName, const vexmovie::Images& images,
                  std::vector<uint8_t>& bytes, std::string* error) {
    std::vector<bigtool::Member> members = {
        {shortName + ".vex", images.vex, true},
        {shortName + ".const", images.constants, true},
        {shortName + ".geo", images.geometry, true},
    };
    if (!images.textures.empty()) {
        members.push_back({shortName + ".gsh", images.textures, true});
    }
    bigtool::WriteOptions options;
    bigtool::Archive archive;
    if (!bigtool::WriteArchive(members, options, archive, error)) {
        return false;
    }
    bytes = std::move(archive.bytes);
    return true;
}

bool AssembleFile(const std::string& sourcePath, const std::string& output,
                  const std::vector<std::string>& includeDirectories, std::string* error) {
    std::vector<uint8_t> raw;
    if (!ReadBytes(sourcePath, raw)) {
        *error = sourcePath + ": cannot read";
        return false;
    }
    vexmovie::Movie movie;
    vexmovie::Images images;
    const std::string text(raw.begin(), raw.end());
    if (!vexmovie::ParseSource(text, sourcePath, movie, error,
                               vexmovie::HostIncludeReader(includeDirectories))) {
        return false;
    }
    std::string why;
    if (!vexmovie::Write(movie, images, &why)) {
        *error = sourcePath + ": " + why;
        return false;
    }
    const std::string shortName = ShortName(sourcePath);
    if (EndsWith(output, ".big")) {
        std::vector<uint8_t> package;
        if (!WritePackage(shortName, images, package, error)) {
            return false;
        }
        if (!WriteBytes(output, package)) {
            *error = output + ": cannot write";
            return false;
        }
        return true;
    }
    const std::string base = output + "/" + shortName;
    if (!WriteBytes(base + ".vex", images.vex) || !WriteBytes(base + ".const", images.constants) ||
        !WriteBytes(base + ".geo", images.geometry) ||
        (!images.textures.empty() && !WriteBytes(base + ".gsh", images.textures))) {
        *error = output + ": cannot write the movie files";
        return false;
    }
    return true;
}

bool WriteVexPackageFromSource(const std::vector<uint8_t>& source,
                               const std::filesystem::path& folder, const std::string& name,
                               std::vector<uint8_t>& out, std::string* error) {
    const std::string shortName = ShortName(name);
    if (std::filesystem::path(name).stem().string() != shortName) {
        *error = name + ": UI package names are lower case";
        return false;
    }
    std::vector<std::string> includes;
    for (std::filesystem::path up = folder; !up.empty(); up = up.parent_path()) {
        includes.push_back((up / "ui" / "lib").string());
        if (up == up.parent_path()) {
            break;
        }
    }
    vexmovie::Movie movie;
    vexmovie::Images images;
    const std::string text(source.begin(), source.end());
    if (!vexmovie::ParseSource(text, (folder / name).string(), movie, error,
                               vexmovie::HostIncludeReader(includes))) {
        return false;
    }
    std::string why;
    if (!vexmovie::Write(movie, images, &why)) {
        *error = name + ": " + why;
        return false;
    }
    return WritePackage(shortName, images, out, error);
}

bool ReadMovieFiles(const std::string& path, vexmovie::MovieFiles& files, std::string* error) {
    if (EndsWith(path, ".big")) {
        const std::string shortName = ShortName(path);
        const bigtool::MemberRead vex = bigtool::ReadArchiveMember(path, shortName + ".vex");
        const bigtool::MemberRead constants =
            bigtool::ReadArchiveMember(path, shortName + ".const");
        const bigtool::MemberRead geometry = bigtool::ReadArchiveMember(path, shortName + ".geo");
        if (vex.status != bigtool::MemberReadStatus::kOk ||
            constants.status != bigtool::MemberReadStatus::kOk) {
            *error = path + ": no readable " + shortName + ".vex and .const";
            return false;
        }
        files.vex = vex.bytes;
        files.constants = constants.bytes;
        files.geometry = geometry.status == bigtool::MemberReadStatus::kOk ? geometry.bytes
                                                                           : std::vector<uint8_t>();
        const bigtool::MemberRead textures = bigtool::ReadArchiveMember(path, shortName + ".gsh");
        if (textures.status == bigtool::MemberReadStatus::kOk) {
            files.textures = textures.bytes;
        }
        return true;
    }
    std::string stem = path;
    if (EndsWith(stem, ".vex")) {
        stem.resize(stem.size() - 4);
    }
    if (!ReadBytes(stem + ".vex", files.vex) || !ReadBytes(stem + ".const", files.constants)) {
        *error = stem + ": cannot read the .vex and .const files";
        return false;
    }
    if (!ReadBytes(stem + ".geo", files.geometry)) {
        files.geometry.clear();
    }
    if (!ReadBytes(stem + ".gsh", files.textures)) {
        files.textures.clear();
    }
    return true;
}

int RunVexCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (!arguments.empty() && arguments[0] == "run") {
        return RunVexRun({arguments.begin() + 1, arguments.end()}, out, err);
    }
    if (!arguments.empty() && arguments[0] == "natives") {
        return RunVexNatives(arguments, out, err);
    }
    const char* usage =
        "usage: vex asm SOURCE.vexs -o DIR|PACKAGE.big [-I DIR]...\n"
        "       vex dis IMAGE.vex|PACKAGE.big [--items] [--check]\n"
        "       vex run [--disc DIR] MOVIE|PACKAGE [--frames N] [--input FILE] ...\n"
        "       vex shot MOVIE OUT.png [--disc DIR] [--frames N] [--aspect 16:9] ...\n"
        "       vex natives DISC [--listed README.md]\n";
    if (!arguments.empty() && arguments[0] == "shot") {
        return RunVexShot(arguments, out, err);
    }
    if (arguments.size() >= 2 && arguments[0] == "asm") {
        std::string output;
        std::vector<std::string> includes;
        for (size_t i = 2; i < arguments.size(); ++i) {
            if (arguments[i] == "-o" && i + 1 < arguments.size()) {
                output = arguments[++i];
            } else if (arguments[i] == "-I" && i + 1 < arguments.size()) {
                includes.push_back(arguments[++i]);
            } else {
                std::fputs(usage, err);
                return 2;
            }
        }
        if (output.empty()) {
            std::fputs(usage, err);
            return 2;
        }
        std::string error;
        if (!AssembleFile(arguments[1], output, includes, &error)) {
            std::fprintf(err, "vex asm: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (arguments.size() >= 2 && arguments[0] == "dis") {
        bool items = false;
        bool check = false;
        for (size_t i = 2; i < arguments.size(); ++i) {
            if (arguments[i] == "--items") {
                items = true;
            } else if (arguments[i] == "--check") {
                check = true;
            } else {
                std::fputs(usage, err);
                return 2;
            }
        }
        vexmovie::MovieFiles files;
        std::string error;
        if (!ReadMovieFiles(arguments[1], files, &error)) {
            std::fprintf(err, "vex dis: %s\n", error.c_str());
            return 1;
        }
        std::string text;
        if (!vexmovie::PrintSource(files, text, &error)) {
            std::fprintf(err, "vex dis: %s: %s\n", arguments[1].c_str(), error.c_str());
            return 1;
        }
        if (check) {
            std::string report;
            const bool canonical = vexmovie::CheckCanonical(files, report);
            std::fputs(
                canonical ? "check: the loader accepts it; items in walk order\n" : report.c_str(),
                out);
            return canonical ? 0 : 1;
        }
        if (items) {
            if (!vexmovie::ListItems(files, text, &error)) {
                std::fprintf(err, "vex dis: %s\n", error.c_str());
                return 1;
            }
        }
        std::fputs(text.c_str(), out);
        return 0;
    }
    std::fputs(usage, err);
    return 2;
}

}  // namespace vextool
