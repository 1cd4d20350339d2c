#pragma once

// Writes the game's locale files: a little-endian language string table with
// one language block and a "LOCT" key-hash chunk, from "KEY<TAB>text" sources
// (content/locale/en.txt and one file per other language, each holding every
// key of the English one).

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

// The six disc files, in the game's language order, and the source of each
// ("en" holds the key set every other language must give a text for).
struct tLocaleTarget {
    const char* sourceName;  // content/locale/<sourceName>.txt
    const char* discPath;
};
extern const tLocaleTarget kLocaleTargets[6];

// One built locale file and where it goes on the disc.
struct tBuiltLocaleFile {
    const char* discPath;
    std::vector<uint8_t> bytes;
};

// Builds the six files from `content`/locale without writing anything, so a
// bad source stops the disc before any of it is touched. A language whose
// source is absent is built from the English texts; a source that lacks a key
// of the English one, or has a key it does not, is refused with one message
// naming the file and the key. A content folder without locale/ gives no
// files (true).
bool BuildLocaleFiles(const std::filesystem::path& content, std::vector<tBuiltLocaleFile>* files,
                      std::string* error);

// Writes built files under `disc`.
bool WriteBuiltLocaleFiles(const std::vector<tBuiltLocaleFile>& files,
                           const std::filesystem::path& disc, std::string* error);

// Builds the six files and writes them under `disc`; nothing is written when
// a source is refused. `written` receives the number of files written.
bool WriteLocaleFiles(const std::filesystem::path& content, const std::filesystem::path& disc,
                      int* written, std::string* error);

}  // namespace localewriter
