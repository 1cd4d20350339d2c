/*
 * Collects the characters that text sources draw into one map from character to first place of
 * use. AddTextCodes takes a file or a folder and hands each file to AddFileCodes, which reads it
 * whole and picks the locale or the movie reader by extension. Both readers pass 16-bit units to
 * AddCode. The first failure stops the run with false, and codes found before it stay in the map.
 */
#include "text_codes.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/string/Utf8Decode.h"
#include "locale_writer.h"

namespace fontwriter {

namespace {

namespace fs = std::filesystem;

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

bool IsLocaleSource(const fs::path& path) {
    return path.extension() == ".txt";
}

bool IsMovieSource(const fs::path& path) {
    return path.extension() == ".vexs" || path.extension() == ".inc";
}

// emplace leaves an existing entry alone, so a character keeps the place that was read first.
// Codes 0-31 and 127 are dropped; the space, 32, is kept.
void AddCode(uint32_t code, const std::string& where, TextCodes& codes) {
    if (code >= 32 && code != 127) {
        codes.emplace(code, where);
    }
}

bool AddLocaleCodes(const fs::path& path, const std::string& text, TextCodes& codes,
                    std::string* error) {
    std::vector<localewriter::tLocaleEntry> entries;
    std::string why;
    if (!localewriter::ParseLocaleSource(text, path.string(), &entries, &why)) {
        return Fail(error, why);
    }
    for (const localewriter::tLocaleEntry& entry : entries) {
        for (const char16_t unit : entry.text) {
            AddCode(unit, path.filename().string() + " key " + entry.key, codes);
        }
    }
    return true;
}

// Walks the bytes once with flags that reset at each newline, so a quote left open ends with its
// line. From say "Hi" only H and i are added.
bool AddMovieCodes(const fs::path& path, const std::string& text, TextCodes& codes,
                   std::string* error) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int line = 1;
    bool quoted = false;
    bool comment = false;
    bool lineStart = true;
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = bytes[at];
        if (byte == '\n') {
            ++line;
            quoted = false;
            comment = false;
            lineStart = true;
            ++at;
            continue;
        }
        if (lineStart && byte != ' ' && byte != '\t') {
            comment = byte == '#';
            lineStart = false;
        }
        // Skipped before decoding, so a comment may hold any bytes and its quotes do not toggle
        // anything.
        if (comment) {
            ++at;
            continue;
        }
        if (byte == '"') {
            quoted = !quoted;
            ++at;
            continue;
        }
        size_t used = 1;
        const char16_t unit = utf8::DecodeUnit(bytes + at, text.size() - at, &used, true);
        const std::string where = path.filename().string() + " line " + std::to_string(line);
        // A real U+FFFD in the text takes three bytes starting with 0xEF; any other replacement
        // marks bad input. This runs before the quote test, so bad bytes outside quotes fail too.
        if (unit == utf8::kReplacement && (used != 3 || bytes[at] != 0xEF)) {
            return Fail(error, where + " is not UTF-8 of 16-bit characters");
        }
        if (quoted) {
            AddCode(unit, where, codes);
        }
        at += used;
    }
    return true;
}

bool AddFileCodes(const fs::path& path, TextCodes& codes, std::string* error) {
    std::string text;
    if (!localewriter::ReadTextFile(path, &text)) {
        return Fail(error, "cannot read " + path.string());
    }
    // A file named directly may have any extension; whatever is not .txt is read as a movie
    // source.
    return IsLocaleSource(path) ? AddLocaleCodes(path, text, codes, error)
                                : AddMovieCodes(path, text, codes, error);
}

}  // namespace

bool AddTextCodes(const fs::path& path, TextCodes& codes, std::string* error) {
    std::error_code status;
    if (!fs::is_directory(path, status)) {
        if (!fs::is_regular_file(path, status)) {
            return Fail(error, "no text source " + path.string());
        }
        return AddFileCodes(path, codes, error);
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(path, status), end; !status && it != end;
         it.increment(status)) {
        if (it->is_regular_file(status) &&
            (IsLocaleSource(it->path()) || IsMovieSource(it->path()))) {
            files.push_back(it->path());
        }
    }
    if (status) {
        return Fail(error, "cannot list " + path.string());
    }
    // Name order, so the first place named for a character is the same on
    // every machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (!AddFileCodes(file, codes, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace fontwriter
