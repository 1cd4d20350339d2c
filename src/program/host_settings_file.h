#pragma once

// The host's own settings, kept in a small text file beside the flash storage
// folder (for --nand out/nand: out/nand-host.txt), so that a value measured
// once on this PC applies to every later run with that flash storage. One
// setting a line, "NAME VALUE"; '#' starts a comment.
//
//   mic-latency-ms 183     the sound output to microphone round trip that
//                          encore --calibrate measured (0-400)

#include <cstdint>
#include <optional>
#include <string>

namespace program {

struct HostSettingsFile {
    std::optional<uint32_t> micLatencyMs;
};

// The settings file that belongs to a flash storage folder.
std::string HostSettingsPath(const std::string& nandDirectory);

// Parses the file's text; false with the line and reason when a line is not
// a known setting with a valid value.
bool ParseHostSettings(const std::string& text, HostSettingsFile* settings, std::string* error);
std::string FormatHostSettings(const HostSettingsFile& settings);

// Reads the file: a missing file is a file with no settings. False with a
// reason when it cannot be read or is malformed.
bool ReadHostSettings(const std::string& path, HostSettingsFile* settings, std::string* error);
bool WriteHostSettings(const std::string& path, const HostSettingsFile& settings,
                       std::string* error);

}  // namespace program
