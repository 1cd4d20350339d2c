/*
 * Builds the locale files from key and text sources, checks them and writes them out.
 * BuildLocaleFiles parses the English source first, since its keys and their order set the layout
 * of each file; for a language with its own source, MatchEnglishKeys puts that language's texts in
 * the same order. BuildLocaleFile then turns the entries into bytes, and VerifyLocaleFile reads
 * them back through CLocaleFile before they are kept. WriteLocaleFiles starts writing only once
 * the full set has been built, so a bad source leaves the disc folder untouched.
 */
#include "locale_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <system_error>

#include "core/hash/HashName.h"
#include "host_file.h"
#include "ui/frontend/LocaleFile.h"

namespace fs = std::filesystem;

namespace localewriter {

namespace {

// Decodes one UTF-8 line into 16-bit units; false for malformed bytes or a
// character the game's 16-bit texts cannot hold.
bool DecodeUtf8(const std::string& text, std::u16string* out) {
    out->clear();
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        uint32_t code = 0;
        size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte's high bits give the length and its low bits the top of the code: C3
            // A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else {
            // Stray continuation bytes and four-byte leads end here; the latter code characters
            // above 0xFFFF, which one unit cannot hold.
            return false;
        }
        if (length > text.size() - at) {
            return false;
        }
        for (size_t index = 1; index < length; ++index) {
            const auto next = static_cast<unsigned char>(text[at + index]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code each length may carry, indexed by length: C1 81 decodes to 0x41, below
        // 0x80, and is refused as overlong. Surrogate codes are refused too, and so is 0, which
        // would end the zero-terminated text early.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800};
        if (code < smallest[length] || (code >= 0xD800 && code < 0xE000) || code == 0) {
            return false;
        }
        out->push_back(static_cast<char16_t>(code));
        at += length;
    }
    return true;
}

}  // namespace

bool ReadTextFile(const fs::path& path, std::string* text) {
    std::vector<uint8_t> bytes;
    if (!bigtool::ReadHostFile(path.string(), bytes)) {
        return false;
    }
    text->assign(bytes.begin(), bytes.end());
    return true;
}

// The first row must stay English: BuildLocaleFiles takes its source as the base and skips it when
// looking for translations.
const tLocaleTarget kLocaleTargets[6] = {
    {"en", "data/locale/feamer.loc"}, {"fr", "data/locale/fefren.loc"},
    {"de", "data/locale/fegrmn.loc"}, {"es", "data/locale/fespan.loc"},
    {"it", "data/locale/feital.loc"}, {"nl", "data/locale/fedutc.loc"},
};

bool ParseLocaleSource(const std::string& source, const std::string& name,
                       std::vector<tLocaleEntry>* entries, std::string* error) {
    std::map<std::string, int> lineOfKey;
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline strips only the line feed, so a CRLF source would otherwise leave a carriage
        // return at the end of each text.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = name + ":" + std::to_string(number);
        const size_t tab = line.find('\t');
        // A missing tab or an empty key is refused. An empty text is allowed, and further tabs
        // belong to the text, since the split is at the first one.
        if (tab == std::string::npos || tab == 0) {
            *error = where + ": expected KEY<TAB>text";
            return false;
        }
        tLocaleEntry entry;
        entry.key = line.substr(0, tab);
        if (!DecodeUtf8(line.substr(tab + 1), &entry.text)) {
            *error = where + ": the text is not UTF-8 of 16-bit characters";
            return false;
        }
        // emplace keeps the first line of a key and reports the clash, so the message can name
        // both lines.
        const auto [previous, added] = lineOfKey.emplace(entry.key, number);
        if (!added) {
            *error = where + ": key " + entry.key + " already on line " +
                     std::to_string(previous->second);
            return false;
        }
        // Entries are appended, not replaced, so the caller passes an empty vector; after a
        // failure it still holds the lines read before the bad one.
        entries->push_back(std::move(entry));
    }
    return true;
}

bool BuildLocaleFile(const std::vector<tLocaleEntry>& entries, std::vector<uint8_t>* bytes,
                     std::string* error) {
    // The rows are only as good as the hash: check it against a value the
    // game's files were made with.
    if (GetHashValue32("abc") != 26499u) {
        *error = "the key hash of \"abc\" is not 26499";
        return false;
    }
    tStringTable table;
    table.withKeyHashChunk = true;
    table.languages.resize(1);
    std::map<uint32_t, size_t> keyOfHash;
    for (size_t position = 0; position < entries.size(); ++position) {
        const tLocaleEntry& entry = entries[position];
        const uint32_t hash = GetHashValue32(entry.key.c_str());
        // Texts are looked up by hash alone, so two keys with one hash could not both give their
        // own text.
        const auto [previous, added] = keyOfHash.emplace(hash, position);
        if (!added) {
            *error = "keys " + entries[previous->second].key + " and " + entry.key +
                     " have the same hash " + std::to_string(hash);
            return false;
        }
        table.languages[0].push_back(entry.text);
        table.keyHashes.emplace_back(hash, static_cast<uint32_t>(position));
    }
    // Pairs order by hash first, as unsigned numbers, and the hashes are distinct here. Only the
    // rows move: with hashes 900, 100, 500 at positions 0, 1, 2 they become (100, 1), (500, 2),
    // (900, 0) while the strings keep their order.
    std::sort(table.keyHashes.begin(), table.keyHashes.end());
    *bytes = BuildStringTable(table);
    return true;
}

bool VerifyLocaleFile(const std::vector<uint8_t>& bytes, const std::vector<tLocaleEntry>& entries,
                      std::string* error) {
    auto* image = new uint8_t[bytes.size()];
    std::memcpy(image, bytes.data(), bytes.size());
    CLocaleFile file;
    if (!file.AdoptImage(image, static_cast<uint32_t>(bytes.size()), true) ||
        !file.HasKeyHashChunk()) {
        *error = "the game's reader refuses the file";
        return false;
    }
    for (const tLocaleEntry& entry : entries) {
        // Going from key to hash to text exercises the key-hash rows and the text offsets as well
        // as the characters.
        const char16_t* text = file.GetStringByHash(GetHashValue32(entry.key.c_str()));
        if (text == nullptr || std::u16string(text) != entry.text) {
            *error = "the game's reader gives another text for " + entry.key;
            return false;
        }
    }
    return true;
}

namespace {

// The texts of one language: every English key in the English order, each
// with the language's own text. False with one message naming the file and
// the first key it lacks or the first key English does not have.
bool MatchEnglishKeys(const std::vector<tLocaleEntry>& english, const fs::path& englishPath,
                      const std::vector<tLocaleEntry>& language, const fs::path& languagePath,
                      std::vector<tLocaleEntry>* entries, std::string* error) {
    // Points into language, which must stay unchanged while the map is in use.
    std::map<std::string, const tLocaleEntry*> textOfKey;
    for (const tLocaleEntry& entry : language) {
        textOfKey.emplace(entry.key, &entry);
    }
    // A key only a translation knows is most likely a typing mistake in it.
    for (const tLocaleEntry& entry : language) {
        if (std::none_of(english.begin(), english.end(),
                         [&](const tLocaleEntry& e) { return e.key == entry.key; })) {
            *error = languagePath.string() + ": key " + entry.key + " is not in " +
                     englishPath.filename().string();
            return false;
        }
    }
    entries->clear();
    // Once both checks pass, the key sets are equal, so a position, and with it the string id,
    // means the same key in each language.
    for (const tLocaleEntry& entry : english) {
        const auto found = textOfKey.find(entry.key);
        if (found == textOfKey.end()) {
            *error = languagePath.string() + ": key " + entry.key + " of " +
                     englishPath.filename().string() + " has no text";
            return false;
        }
        entries->push_back(*found->second);
    }
    return true;
}

}  // namespace

bool BuildLocaleFiles(const fs::path& content, std::vector<tBuiltLocaleFile>* files,
                      std::string* error) {
    files->clear();
    const fs::path folder = content / "locale";
    std::error_code ignored;
    // The error code overload does not throw; a folder that cannot be examined counts as absent
    // too, and gives success with no files.
    if (!fs::is_directory(folder, ignored)) {
        return true;
    }
    std::string source;
    const fs::path basePath = folder / (std::string(kLocaleTargets[0].sourceName) + ".txt");
    if (!ReadTextFile(basePath, &source)) {
        *error = "cannot read " + basePath.string();
        return false;
    }
    std::vector<tLocaleEntry> base;
    if (!ParseLocaleSource(source, basePath.string(), &base, error)) {
        return false;
    }

    // Collected in a local list, so *files stays empty if a later language fails.
    std::vector<tBuiltLocaleFile> built;
    for (const tLocaleTarget& target : kLocaleTargets) {
        // The English texts stand unless the language has a source of its own, in which case
        // MatchEnglishKeys refills entries.
        std::vector<tLocaleEntry> entries = base;
        const fs::path languagePath = folder / (std::string(target.sourceName) + ".txt");
        if (&target != &kLocaleTargets[0] && fs::exists(languagePath, ignored)) {
            std::vector<tLocaleEntry> language;
            if (!ReadTextFile(languagePath, &source)) {
                *error = "cannot read " + languagePath.string();
                return false;
            }
            if (!ParseLocaleSource(source, languagePath.string(), &language, error) ||
                !MatchEnglishKeys(base, basePath, language, languagePath, &entries, error)) {
                return false;
            }
        }
        tBuiltLocaleFile file{target.discPath, {}};
        if (!BuildLocaleFile(entries, &file.bytes, error)) {
            *error = basePath.string() + ": " + *error;
            return false;
        }
        if (!VerifyLocaleFile(file.bytes, entries, error)) {
            *error = std::string(target.discPath) + ": " + *error;
            return false;
        }
        built.push_back(std::move(file));
    }
    *files = std::move(built);
    return true;
}

bool WriteBuiltLocaleFiles(const std::vector<tBuiltLocaleFile>& files, const fs::path& disc,
                           std::string* error) {
    // Stops at the first failure; files written before it stay on the disc.
    for (const tBuiltLocaleFile& file : files) {
        const fs::path path = disc / file.discPath;
        std::error_code created;
        fs::create_directories(path.parent_path(), created);
        if (!bigtool::WriteHostFile(path.string(), file.bytes)) {
            *error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

bool WriteLocaleFiles(const fs::path& content, const fs::path& disc, int* written,
                      std::string* error) {
    *written = 0;
    std::vector<tBuiltLocaleFile> files;
    if (!BuildLocaleFiles(content, &files, error) || !WriteBuiltLocaleFiles(files, disc, error)) {
        return false;
    }
    *written = static_cast<int>(files.size());
    return true;
}

}  // namespace localewriter
