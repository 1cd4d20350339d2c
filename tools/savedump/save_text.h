#pragma once

// Text helpers of the save printers: UTF-16 fields of the save files as
// quoted UTF-8, and numbers with thousands separators.

#include <cstddef>
#include <cstdint>
#include <string>

namespace savedump {

// A big-endian UTF-16 field of at most `units` units, up to its terminator,
// as a quoted UTF-8 string. Control characters, quotes and backslashes are
// escaped and unpaired surrogates become U+FFFD, so that what a save file
// holds never reaches the terminal as anything but printable text.
std::string QuoteUtf16(const uint8_t* field, size_t units);

// 1507328 as "1,507,328".
std::string Grouped(uint64_t value);

}  // namespace savedump
