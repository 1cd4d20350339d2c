#pragma once

// The demo disc's interactive music: every "*.txt" map source under
// content/music/fe becomes the front-end song folder
// data/audio/Music/Fe_music/<name>/, and every one under content/music/cs the
// cut-scene song folder data/audio/Music/CS_music/<name>/, each with
// track.mpf, track.pfe and, when the source has an audio block, track.mus.

#include <filesystem>
#include <string>

#include "music_writer.h"

namespace musicmap {

constexpr const char* kMusicSourceFolder = "music";
constexpr const char* kFeMusicSources = "music/fe";
constexpr const char* kFeMusicFolder = "data/audio/Music/Fe_music";
constexpr const char* kCutSceneMusicSources = "music/cs";
constexpr const char* kCutSceneMusicFolder = "data/audio/Music/CS_music";

// Writes a compiled song's files into `folder` (which must exist); false
// with a reason naming the file that could not be written.
bool WriteMusicFolder(const CompiledMusic& music, const std::filesystem::path& folder,
                      std::string* error);

// Compiles every source in `content`/`sources` in name order into
// `disc`/`folder`/<stem>/; adds the files written. No source folder, no songs.
bool WriteMusicSongs(const std::filesystem::path& content, const char* sources,
                     const std::filesystem::path& disc, const char* folder, int* files,
                     std::string* error);

// The front-end songs.
bool WriteFeMusic(const std::filesystem::path& content, const std::filesystem::path& disc,
                  int* files, std::string* error);

// The cut scenes' songs, which a script's header names.
bool WriteCutSceneMusic(const std::filesystem::path& content, const std::filesystem::path& disc,
                        int* files, std::string* error);

}  // namespace musicmap
