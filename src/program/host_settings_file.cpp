/*
 * Keeps a few host settings in a small text file that sits beside the flash storage directory.
 * Reading goes from the file checks in ReadHostSettings to ParseHostSettings, and writing goes
 * through FormatHostSettings, whose output the parser accepts. Failures come back as false with a
 * message, and the caller's settings are replaced only on success.
 */
#include "program/host_settings_file.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace program {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxLatencyMs = 400;
// A settings file is a few lines; anything much larger is not one.
constexpr uintmax_t kMaxFileBytes = 64 * 1024;

// Always returns false, so callers can report and leave in one statement. A null `error` drops the
// message.
bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

std::string HostSettingsPath(const std::string& nandDirectory) {
    fs::path path = fs::path(nandDirectory).lexically_normal();
    // "out/nand/" has an empty last part after normalizing; its parent is "out/nand", which
    // becomes "out/nand-host.txt".
    if (!path.has_filename()) {
        path = path.parent_path();  // a trailing separator
    }
    // A root, "." or ".." has no name to extend, so the file goes inside it: ".." gives
    // "../encore-host.txt".
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..") {
        return (path / "encore-host.txt").string();
    }
    path.replace_filename(path.filename().string() + "-host.txt");
    return path.string();
}

bool ParseHostSettings(const std::string& text, HostSettingsFile* settings, std::string* error) {
    HostSettingsFile parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        std::istringstream words(line);
        std::string name;
        std::string value;
        std::string extra;
        // Blank and comment-only lines are skipped, but they have been counted, so error messages
        // give the real line number.
        if (!(words >> name)) {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!(words >> value) || (words >> extra)) {
            return Fail(error, where + "expected NAME VALUE");
        }
        if (name == "mic-latency-ms") {
            uint32_t ms = 0;
            auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), ms);
            if (code != std::errc() || end != value.data() + value.size() || ms > kMaxLatencyMs) {
                return Fail(error, where + "mic-latency-ms takes 0 to 400 milliseconds");
            }
            // A repeated setting overwrites the earlier one.
            parsed.micLatencyMs = ms;
        } else {
            return Fail(error, where + "unknown setting " + name);
        }
    }
    *settings = parsed;
    return true;
}

std::string FormatHostSettings(const HostSettingsFile& settings) {
    std::string text = "# Encore's host settings for this flash storage (encore --calibrate).\n";
    if (settings.micLatencyMs) {
        text += "mic-latency-ms " + std::to_string(*settings.micLatencyMs) + "\n";
    }
    return text;
}

bool ReadHostSettings(const std::string& path, HostSettingsFile* settings, std::string* error) {
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    // A missing file is no error: it means that nothing has been set yet.
    if (status.type() == fs::file_type::not_found) {
        *settings = HostSettingsFile{};
        return true;
    }
    if (status.type() != fs::file_type::regular) {
        return Fail(error, "not a file");
    }
    const uintmax_t size = fs::file_size(path, code);
    if (code || size > kMaxFileBytes) {
        return Fail(error, "too large for a settings file");
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the file stream, not `text`: an empty file sets the fail bit on `text` only, and still
    // parses as no settings.
    if (!in) {
        return Fail(error, "cannot read it");
    }
    return ParseHostSettings(text.str(), settings, error);
}

bool WriteHostSettings(const std::string& path, const HostSettingsFile& settings,
                       std::string* error) {
    // Written beside and renamed over, so a failed write leaves the old file.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << FormatHostSettings(settings);
        // Brings buffered write errors out before the test. The block then closes the file ahead
        // of the rename.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Fail(error, "cannot write " + temporary);
        }
    }
    std::error_code code;
    fs::rename(temporary, path, code);
    if (code) {
        fs::remove(temporary, code);
        return Fail(error, "cannot replace " + path);
    }
    return true;
}

}  // namespace program
