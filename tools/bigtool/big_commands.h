#pragma once

// The "big" commands of encore-tool:
//   big create [--kind 0|1|2] [--compress] [--trailer L231] OUT.big FILE...
//   big list ARCHIVE
//   big extract ARCHIVE MEMBER OUT
// `arguments` start after the word "big". "extract" boots a machine and reads
// the member through the game's own archive device and decoders. Returns the
// exit code; a bad archive or member is refused with a message on `err`.

#include <cstdio>
#include <string>
#include <vector>

namespace bigtool {

int RunBigCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace bigtool
