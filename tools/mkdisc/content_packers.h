#pragma once

// The content conventions mkdisc packs rather than copies:
//   a folder named "NAME.big" (or "NAME.viv") becomes that archive, its files the
//   members (named by their paths inside the folder, '/' between folders),
//   settings from an optional "archive.txt" in the folder;
//   a file named "NAME.SUFFIX" whose suffix names a source writer becomes
//   NAME, written from the source by that writer:
//     ".zindle-source"    the bytes packed as a Zindle stream
//     ".parts-source"     a parts database (parts_source.h)
//     ".registry-source"  an interface-registry schema (registry_source.h)
//     ".world.txt"        a stage world, written as NAME.big (tools/worldgen)
//     ".cam.txt"          a stage camera file, written as NAME.cam (tools/stagecam)
//   a file named "NAME.gsh.txt" becomes the shape file NAME.gsh, written from
//   its recipe (tools/shape; pictures it names are read beside it);
//   a file named "NAME.gfn.txt" becomes the bitmap font NAME.gfn (font_source.h);
//   inside "NAME.big" folders too: the member takes the written name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "big_writer.h"

namespace mkdisc {

constexpr const char* kArchiveFolderSuffix = ".big";
// The UI font archive keeps the archive's older name.
constexpr const char* kVivArchiveFolderSuffix = ".viv";
constexpr const char* kArchiveSettingsName = "archive.txt";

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

// Packs the folder into `target` (and its ".bh" when asked); false with a
// reason when a file cannot be read, the settings are wrong or the members
// do not fit the kind.
bool PackArchiveFolder(const std::filesystem::path& folder, const std::filesystem::path& target,
                       std::string* error);

// Turns a source's bytes into the disc file's bytes; `name` starts messages.
using SourceWriteFunction = bool (*)(const std::vector<uint8_t>& source, const std::string& name,
                                     std::vector<uint8_t>& out, std::string* error);

// The same for writers whose sources name other files beside them.
using SourceWriteInFolderFunction = bool (*)(const std::vector<uint8_t>& source,
                                             const std::filesystem::path& folder,
                                             const std::string& name, std::vector<uint8_t>& out,
                                             std::string* error);

struct SourceWriter {
    const char* suffix;
    SourceWriteFunction write;
    // Put back after the suffix is cut (".gsh" for "NAME.gsh.txt").
    const char* targetSuffix = "";
    // Used instead of `write` when set.
    SourceWriteInFolderFunction writeInFolder = nullptr;
};

// The writer whose suffix ends the file's name, or null for a plain file.
const SourceWriter* FindSourceWriter(const std::filesystem::path& path);

// Writes the disc file of `source` to `target` with `writer`; false with a
// reason when the source cannot be read, is refused by the writer or the
// target cannot be written.
bool WriteFromSource(const SourceWriter& writer, const std::filesystem::path& source,
                     const std::filesystem::path& target, std::string* error);

// The disc name of a source: its name without the writer's suffix.
std::filesystem::path SourceTarget(const SourceWriter& writer, const std::filesystem::path& source);

}  // namespace mkdisc
