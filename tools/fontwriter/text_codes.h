#pragma once

// The characters the game's texts draw, read from their sources so that the
// disc's fonts carry every one of them: a string that brings a new
// character either gets its glyph or stops the disc build, never a box on
// screen.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace fontwriter {

// Each character with the first place that uses it ("fr.txt line 12").
using TextCodes = std::map<uint32_t, std::string>;

// Adds the characters `path` draws: for a locale source (".txt", "KEY<TAB>text"
// lines) the texts; for a movie source (".vexs", ".inc") everything between
// double quotes outside comment lines. A folder adds every such file in it
// and below, in name order; other files are skipped. Control characters are
// not drawn and are left out. False, with the reason, when a file cannot be
// read, a locale line is malformed or a text is not UTF-8 of the 16-bit
// range the game's strings hold.
bool AddTextCodes(const std::filesystem::path& path, TextCodes& codes, std::string* error);

}  // namespace fontwriter
