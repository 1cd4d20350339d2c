#pragma once

// The "save" commands of encore-tool:
//   save dump FILE
// prints a "prof.pro", "chor.bco" or "banner.bin" (told apart by the file's
// name) as text, read through the game's own readers. `arguments` start after
// the word "save". Returns the exit code; a file of the wrong size or
// version, contents the game would refuse, or a name that is none of the
// three, is refused with a message on `err`.

#include <cstdio>
#include <string>
#include <vector>

namespace savedump {

int RunSaveCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace savedump
