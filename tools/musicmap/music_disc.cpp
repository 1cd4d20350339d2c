#include "music_disc.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace musicmap {

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteMusicFolder(const CompiledMusic& music, const fs::path& folder, std::string* error) {
    if (!WriteBytes(folder / "track.mpf", music.map, error) ||
        !WriteBytes(folder / "track.pfe", music.names, error)) {
        return false;
    }
    return music.stream.bytes.empty() ||
           WriteBytes(folder / "track.mus", music.stream.bytes, error);
}

bool WriteMusicSongs(const fs::path& content, const char* sourceFolder, const fs::path& disc,
                     const char* songFolder, int* files, std::string* error) {
    const fs::path sources = content / sourceFolder;
    std::error_code code;
    if (!fs::is_directory(sources, code)) {
        return true;
    }
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(sources)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    // Every source compiles before any folder is written: a malformed one
    // leaves the disc without its songs rather than with some of them.
    std::vector<CompiledMusic> songs(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            *error = "cannot read " + paths[i].string();
            return false;
        }
        if (!CompileMusicText(text, paths[i].string(), &songs[i], error)) {
            return false;
        }
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const fs::path folder = disc / songFolder / paths[i].stem();
        fs::create_directories(folder, code);
        if (code) {
            *error = "cannot create " + folder.string() + ": " + code.message();
            return false;
        }
        if (!WriteMusicFolder(songs[i], folder, error)) {
            return false;
        }
        *files += songs[i].stream.bytes.empty() ? 2 : 3;
    }
    return true;
}

bool WriteFeMusic(const fs::path& content, const fs::path& disc, int* files, std::string* error) {
    return WriteMusicSongs(content, kFeMusicSources, disc, kFeMusicFolder, files, error);
}

bool WriteCutSceneMusic(const fs::path& content, const fs::path& disc, int* files,
                        std::string* error) {
    return WriteMusicSongs(content, kCutSceneMusicSources, disc, kCutSceneMusicFolder, files,
                           error);
}

}  // namespace musicmap
