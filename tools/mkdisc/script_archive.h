#pragma once

// The front end's script archive: a list of disc paths becomes one BIG
// archive whose members are those files, under the same names.

#include <filesystem>
#include <string>

namespace mkdisc {

// The list's folder and file inside content/, and the archive on the disc.
inline constexpr const char* kScriptListFolder = "scripts";
inline constexpr const char* kScriptListName = "scdat.txt";
inline constexpr const char* kScriptArchivePath = "data/scripts/scdat.big";

// Reads content/scripts/scdat.txt (one disc path a line, '#' comments) and
// writes the archive from the files already written under `disc`. No list,
// no archive. A path that is absent, absolute, climbs out of the disc or is
// listed twice stops the build with `error` naming it and its line.
bool WriteScriptArchive(const std::filesystem::path& content, const std::filesystem::path& disc,
                        int* files, std::string* error);

}  // namespace mkdisc
