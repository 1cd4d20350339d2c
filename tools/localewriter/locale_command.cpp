/*
 * Runs the two locale subcommands over a locale file read through CLocaleFile, so what is printed
 * is what that reader finds. RunLocaleCommand picks Dump or Get by the first argument and the
 * argument count; both begin with LoadLocale and print texts through Quote. Results go to out and
 * messages to err, and the return value is the exit code: 0 for success, 1 for a refused file or
 * key, 2 for wrong usage.
 */
#include "locale_command.h"

#include <cstring>
#include <map>

#include "core/hash/HashName.h"
#include "host_file.h"
#include "locale_writer.h"
#include "save_text.h"
#include "ui/frontend/LocaleFile.h"

namespace localewriter {

namespace {

// The largest size the 32-bit length of AdoptImage can carry; a bigger file would have its size
// cut by the cast in LoadLocale.
constexpr uint64_t kLargestFile = 0xFFFFFFFFu;

// Loads the file as the game does; false with a message when it is refused.
bool LoadLocale(const std::string& path, CLocaleFile* file, std::FILE* err) {
    std::vector<uint8_t> bytes;
    if (!bigtool::ReadHostFile(path, bytes)) {
        std::fprintf(err, "encore-tool locale: cannot read %s\n", path.c_str());
        return false;
    }
    if (bytes.size() > kLargestFile) {
        std::fprintf(err, "encore-tool locale: %s is too large\n", path.c_str());
        return false;
    }
    auto* image = new uint8_t[bytes.size() + 1];
    std::memcpy(image, bytes.data(), bytes.size());
    if (!file->AdoptImage(image, static_cast<uint32_t>(bytes.size()), true)) {
        std::fprintf(err, "encore-tool locale: %s is not a string table\n", path.c_str());
        return false;
    }
    if (!file->HasKeyHashChunk()) {
        std::fprintf(err, "encore-tool locale: %s has no valid key-hash chunk\n", path.c_str());
        return false;
    }
    return true;
}

// The text as a quoted UTF-8 string with control characters escaped.
std::string Quote(const char16_t* text) {
    // QuoteUtf16 gets the high byte first and a count of units, not bytes: 0x00E9 is passed as 00
    // E9 with count 1.
    std::vector<uint8_t> bigEndian;
    for (const char16_t* unit = text; *unit != 0; ++unit) {
        bigEndian.push_back(static_cast<uint8_t>(*unit >> 8));
        bigEndian.push_back(static_cast<uint8_t>(*unit & 0xFF));
    }
    return savedump::QuoteUtf16(bigEndian.data(), bigEndian.size() / 2);
}

int Dump(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    CLocaleFile file;
    if (!LoadLocale(arguments[1], &file, err)) {
        return 1;
    }
    std::map<uint32_t, std::string> names;
    if (arguments.size() == 3) {
        std::string source;
        std::string error;
        std::vector<tLocaleEntry> entries;
        if (!ReadTextFile(arguments[2], &source) ||
            !ParseLocaleSource(source, arguments[2], &entries, &error)) {
            // ReadTextFile leaves error empty while each refusal of ParseLocaleSource fills it, so
            // an empty error means the file could not be read.
            std::fprintf(err, "encore-tool locale: %s\n",
                         error.empty() ? ("cannot read " + arguments[2]).c_str() : error.c_str());
            return 1;
        }
        for (const tLocaleEntry& entry : entries) {
            // The locale file holds hashes, not key names; hashing the source's keys the same way
            // gives the names back. Hashes without one print as "-".
            names[GetHashValue32(entry.key.c_str())] = entry.key;
        }
    }
    const CLocaleFile::tKeyString* rows = file.GetKeyStrings();
    // A null row table ends the loop before it starts, and the dump then prints nothing and still
    // succeeds.
    for (int32_t row = 0; rows != nullptr && row < file.GetStringCount(); ++row) {
        const auto name = names.find(rows[row].hash);
        std::fprintf(out, "0x%08X\t%s\t%s\n", static_cast<unsigned>(rows[row].hash),
                     name != names.end() ? name->second.c_str() : "-",
                     rows[row].text != nullptr ? Quote(rows[row].text).c_str() : "(no text)");
    }
    return 0;
}

int Get(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    CLocaleFile file;
    if (!LoadLocale(arguments[1], &file, err)) {
        return 1;
    }
    const char16_t* text = file.GetStringByHash(GetHashValue32(arguments[2].c_str()));
    if (text == nullptr) {
        std::fprintf(err, "encore-tool locale: %s has no text for %s\n", arguments[1].c_str(),
                     arguments[2].c_str());
        return 1;
    }
    std::fprintf(out, "%s\n", Quote(text).c_str());
    return 0;
}

}  // namespace

int RunLocaleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() >= 2 && arguments.size() <= 3 && arguments[0] == "dump") {
        return Dump(arguments, out, err);
    }
    if (arguments.size() == 3 && arguments[0] == "get") {
        return Get(arguments, out, err);
    }
    std::fprintf(err, "usage: encore-tool locale dump FILE [KEYS.txt] | locale get FILE KEY\n");
    return 2;
}

}  // namespace localewriter
