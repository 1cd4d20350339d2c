#pragma once

// Writes the game's locale files: a little-endian language string table with
// one language block and a "LOCT" key-hash chunk, from "KEY<TAB>text" sources
// (content/locale/en.txt and optional per-language override files).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "string_table_writer.h"

namespace localewriter {

struct tLocaleEntry {
    std::string key;
    std::u16string text;
};

// Reads "KEY<TAB>text" lines (UTF-8; blank lines and lines starting with "#"
// are skipped; the text is kept as written, two backslashes included).
// `name` names the source in messages. False with a message on a malformed
// line, a repeated key or a character outside the 16-bit range.
bool ParseLocaleSource(const std::string& source, const std::string& name,
                       std::vector<tLocaleEntry>* entries, std::string* error);

// The whole file as bytes in a string; false when it cannot be read.
bool ReadTextFile(const std::filesystem::path& path, std::string* text);

// One locale file of `entries` in their order (string id = position), with
// the key-hash rows sorted by the game's unsigned key hash. False with both
// names when two keys share a hash.
bool BuildLocaleFile(const std::vector<tLocaleEntry>& entries, std::vector<uint8_t>* bytes,
                     std::string* error);

// Reads `bytes` back through the game's locale reader and checks that every
// key gives its text.
bool VerifyLocaleFile(const std::vector<uint8_t>& bytes, const std::vector<tLocaleEntry>& entries,
                      std::string* error);

// The six disc files, in the game's language order, and the override source
// of each ("en" is the base every other language starts from).
struct tLocaleTarget {
    const char* sourceName;  // content/locale/<sourceName>.txt
    const char* discPath;
};
extern const tLocaleTarget kLocaleTargets[6];

// Writes the six files under `disc` from `content`/locale. A content folder
// without locale/ gives no files (true). `written` receives the number of
// files written.
bool WriteLocaleFiles(const std::filesystem::path& content, const std::filesystem::path& disc,
                      int* written, std::string* error);

}  // namespace localewriter
