#pragma once

// The "itemdb" command of encore-tool:
//   itemdb DIR
// reads DIR/data/itemdb/*.xml (or DIR/*.xml when DIR is the item folder
// itself) through the game's own reader and prints every record as text.
// A file the reader reports as malformed is refused with a message.

#include <cstdio>
#include <string>
#include <vector>

namespace itemdump {

int RunItemDbCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace itemdump
