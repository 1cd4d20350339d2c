#pragma once

// The content conventions mkdisc packs rather than copies:
//   a folder named "NAME.big" becomes the archive NAME.big, its files the
//   members (named by their paths inside the folder, '/' between folders),
//   settings from an optional "archive.txt" in the folder;
//   a file named "NAME.zindle-source" becomes NAME, packed as a Zindle stream.

#include <filesystem>
#include <string>

#include "big_writer.h"

namespace mkdisc {

constexpr const char* kArchiveFolderSuffix = ".big";
constexpr const char* kArchiveSettingsName = "archive.txt";
constexpr const char* kZindleSourceSuffix = ".zindle-source";

struct ArchiveSettings {
    bigtool::WriteOptions options;  // kind 0 and no trailer unless told
    bool compress = false;          // store members Zindle-packed
    bool companion = false;         // also write the ".bh" header copy
};

// Reads "archive.txt": one setting a line, '#' starts a comment.
//   kind 0|1|2        the archive kind (0 when left out)
//   compress          members stored Zindle-packed where that helps
//   trailer L231      the version trailer (kinds 0 and 1)
//   companion         also write NAME.bh, the archive's header alone
// False (with a reason) for a line it does not know.
bool ParseArchiveSettings(const std::string& text, ArchiveSettings& settings, std::string* error);

bool IsArchiveFolder(const std::filesystem::path& path);
bool IsZindleSource(const std::filesystem::path& path);

// Packs the folder into `target` (and its ".bh" when asked); false with a
// reason when a file cannot be read, the settings are wrong or the members
// do not fit the kind.
bool PackArchiveFolder(const std::filesystem::path& folder, const std::filesystem::path& target,
                       std::string* error);

// Writes the source's bytes Zindle-packed with the game's encoder to
// `target`.
bool PackZindleSource(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string* error);

// The disc name of a packed file: the source's name without its suffix.
std::filesystem::path ZindleTarget(const std::filesystem::path& source);

}  // namespace mkdisc
