#pragma once

// Disc files for the population tests.

#include <filesystem>
#include <vector>

#include "big_writer.h"

namespace population_test {

// Writes a BIG archive of these members to `file`, making its folders;
// fails the test when the writer refuses them.
void WriteArchiveFile(const std::filesystem::path& file,
                      const std::vector<bigtool::Member>& members);

}  // namespace population_test
