#pragma once

// One printer per save file. Each takes the whole file as read from the
// host, hands it to the game's reader for that file and prints what the
// reader accepted; bytes the reader refuses (size, version, contents) print
// nothing on `out` and one message on `err`, and the answer is false.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace savedump {

bool PrintProfiles(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err);
bool PrintChoreographies(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err);
bool PrintBanner(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err);

}  // namespace savedump
