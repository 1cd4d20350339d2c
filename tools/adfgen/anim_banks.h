#pragma once

// The demo disc's animation banks: every recipe "content/anims/*.txt" becomes
// one member of "data/char/anmb.big".

#include <filesystem>
#include <string>
#include <vector>

#include "big_writer.h"

namespace adfgen {

constexpr const char* kAnimSourceFolder = "anims";
constexpr const char* kAnimArchivePath = "data/char/anmb.big";

struct Bank;
struct TimingRecipe;

// The bank of one recipe read from `folder`: timing only, or with full
// motion on the figure its skeleton line names.
bool BuildRecipeBank(const std::filesystem::path& folder, const TimingRecipe& recipe, Bank& bank,
                     std::string* error);

// The banks of every recipe in `folder`, in name order; false (with the
// recipe's name and the reason) when one cannot be read or built.
bool BuildAnimBankMembers(const std::filesystem::path& folder,
                          std::vector<bigtool::Member>& members, std::string* error);

// Writes DISC/data/char/anmb.big from CONTENT/anims; nothing (and true)
// when the content has no such folder. `files` counts what was written.
bool WriteAnimBanks(const std::filesystem::path& content, const std::filesystem::path& disc,
                    int* files, std::string* error);

}  // namespace adfgen
