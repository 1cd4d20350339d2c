#pragma once

// "encore-tool itemdb check DIR": whether the item files and the prebuilt
// choreographies of a disc (or of the content folder) fit together as the
// dance code expects. Other "itemdb" arguments print the records
// (tools/itemdump).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/itemdb/ItemDB.h"

namespace choreotool {

// The item files of a folder (those missing read as empty); null with a
// reason when one cannot be read.
std::unique_ptr<ItemDB> LoadItems(const std::filesystem::path& folder, std::string* error);

// True when nothing is wrong; each problem is one line on `err`.
bool CheckItemDb(const std::filesystem::path& dir, std::FILE* out, std::FILE* err);

int RunItemDbToolCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace choreotool
