#include "locale_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "core/hash/HashName.h"
#include "ui/frontend/LocaleFile.h"

namespace fs = std::filesystem;

namespace localewriter {

namespace {

constexpr uint32_t kHeaderSize = 0x10;
constexpr uint32_t kBlockHeaderSize = 0x10;
constexpr uint32_t kKeyHashChunkHeaderSize = 8;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<uint8_t>(value >> (8 * index));
    }
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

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
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else {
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
        const uint32_t smallest[] = {0, 0, 0x80, 0x800};
        if (code < smallest[length] || (code >= 0xD800 && code < 0xE000) || code == 0) {
            return false;
        }
        out->push_back(static_cast<char16_t>(code));
        at += length;
    }
    return true;
}

bool ReadText(const fs::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

const tLocaleTarget kLocaleTargets[6] = {
    {"en", "data/locale/feamer.loc"}, {"fr", "data/locale/fefren.loc"},
    {"de", "data/locale/fegrmn.loc"}, {"es", "data/locale/fespan.loc"},
    {"it", "data/locale/feital.loc"}, {"nl", "data/locale/fedutc.loc"},
};

std::vector<uint8_t> BuildStringTable(const tStringTable& table,
                                      std::vector<uint32_t>* blockOffsets) {
    const size_t languages = table.languages.size();
    std::vector<uint8_t> bytes(kHeaderSize + 4 * languages, 0);
    Put32(bytes, 0x00, 0x4C4F4341);  // an identifier the game does not read
    Put32(bytes, 0x08, table.index.empty() ? 0 : 1);
    Put16(bytes, 0x0C, static_cast<uint16_t>(languages));
    Put16(bytes, 0x0E, table.currentLanguage);

    size_t lastBlock = 0;
    for (size_t language = 0; language < languages; ++language) {
        const auto& strings = table.languages[language];
        const size_t block = bytes.size();
        lastBlock = block;
        Put32(bytes, kHeaderSize + 4 * language, static_cast<uint32_t>(block));
        if (blockOffsets != nullptr) {
            blockOffsets->push_back(static_cast<uint32_t>(block));
        }
        bytes.resize(block + kBlockHeaderSize + 4 * strings.size(), 0);
        Put32(bytes, block + 0x0C, static_cast<uint32_t>(strings.size()));
        for (size_t number = 0; number < strings.size(); ++number) {
            const size_t at = bytes.size();
            Put32(bytes, block + kBlockHeaderSize + 4 * number, static_cast<uint32_t>(at - block));
            bytes.resize(at + 2 * (strings[number].size() + 1), 0);
            for (size_t unit = 0; unit < strings[number].size(); ++unit) {
                Put16(bytes, at + 2 * unit, strings[number][unit]);
            }
        }
    }

    if (!table.index.empty()) {
        const size_t block = bytes.size();
        Put32(bytes, 0x04, static_cast<uint32_t>(block));
        bytes.resize(block + kBlockHeaderSize + 4 * table.index.size(), 0);
        Put32(bytes, block + 0x08, static_cast<uint32_t>(table.index.size()));
        for (size_t entry = 0; entry < table.index.size(); ++entry) {
            Put16(bytes, block + kBlockHeaderSize + 4 * entry, table.index[entry].first);
            Put16(bytes, block + kBlockHeaderSize + 2 + 4 * entry, table.index[entry].second);
        }
    }

    if (table.withKeyHashChunk && languages > 0) {
        // Rows are read as 32-bit words: start the chunk on a 4-byte boundary.
        bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
        const size_t chunk = bytes.size();
        Put32(bytes, lastBlock + 0x04, static_cast<uint32_t>(chunk - lastBlock));
        bytes.resize(chunk + kKeyHashChunkHeaderSize + 8 * table.keyHashes.size(), 0);
        std::memcpy(bytes.data() + chunk, "LOCT", 4);
        Put32(bytes, chunk + 4, kKeyHashChunkHeaderSize);
        for (size_t row = 0; row < table.keyHashes.size(); ++row) {
            const size_t at = chunk + kKeyHashChunkHeaderSize + 8 * row;
            Put32(bytes, at, table.keyHashes[row].first);
            Put32(bytes, at + 4, table.keyHashes[row].second);
        }
    }
    return bytes;
}

bool ParseLocaleSource(const std::string& source, const std::string& name,
                       std::vector<tLocaleEntry>* entries, std::string* error) {
    std::map<std::string, int> lineOfKey;
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = name + ":" + std::to_string(number);
        const size_t tab = line.find('\t');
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
        const auto [previous, added] = lineOfKey.emplace(entry.key, number);
        if (!added) {
            *error = where + ": key " + entry.key + " already on line " +
                     std::to_string(previous->second);
            return false;
        }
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
        const auto [previous, added] = keyOfHash.emplace(hash, position);
        if (!added) {
            *error = "keys " + entries[previous->second].key + " and " + entry.key +
                     " have the same hash " + std::to_string(hash);
            return false;
        }
        table.languages[0].push_back(entry.text);
        table.keyHashes.emplace_back(hash, static_cast<uint32_t>(position));
    }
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
        const char16_t* text = file.GetStringByHash(GetHashValue32(entry.key.c_str()));
        if (text == nullptr || std::u16string(text) != entry.text) {
            *error = "the game's reader gives another text for " + entry.key;
            return false;
        }
    }
    return true;
}

bool WriteLocaleFiles(const fs::path& content, const fs::path& disc, int* written,
                      std::string* error) {
    *written = 0;
    const fs::path folder = content / "locale";
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) {
        return true;
    }
    std::string source;
    const fs::path basePath = folder / (std::string(kLocaleTargets[0].sourceName) + ".txt");
    if (!ReadText(basePath, &source)) {
        *error = "cannot read " + basePath.string();
        return false;
    }
    std::vector<tLocaleEntry> base;
    if (!ParseLocaleSource(source, basePath.string(), &base, error)) {
        return false;
    }

    for (const tLocaleTarget& target : kLocaleTargets) {
        std::vector<tLocaleEntry> entries = base;
        const fs::path overridePath = folder / (std::string(target.sourceName) + ".txt");
        if (&target != &kLocaleTargets[0] && fs::exists(overridePath, ignored)) {
            std::vector<tLocaleEntry> overrides;
            if (!ReadText(overridePath, &source) ||
                !ParseLocaleSource(source, overridePath.string(), &overrides, error)) {
                if (error->empty()) {
                    *error = "cannot read " + overridePath.string();
                }
                return false;
            }
            for (const tLocaleEntry& entry : overrides) {
                auto found =
                    std::find_if(entries.begin(), entries.end(),
                                 [&](const tLocaleEntry& e) { return e.key == entry.key; });
                // A key only a translation knows is most likely a typing
                // mistake in it.
                if (found == entries.end()) {
                    *error = overridePath.string() + ": key " + entry.key + " is not in " +
                             basePath.filename().string();
                    return false;
                }
                found->text = entry.text;
            }
        }
        std::vector<uint8_t> bytes;
        if (!BuildLocaleFile(entries, &bytes, error)) {
            *error = basePath.string() + ": " + *error;
            return false;
        }
        if (!VerifyLocaleFile(bytes, entries, error)) {
            *error = std::string(target.discPath) + ": " + *error;
            return false;
        }
        const fs::path path = disc / target.discPath;
        if (!WriteBytes(path, bytes)) {
            *error = "cannot write " + path.string();
            return false;
        }
        ++*written;
    }
    return true;
}

}  // namespace localewriter
