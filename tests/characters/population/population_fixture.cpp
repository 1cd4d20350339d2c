#include "population_fixture.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host_file.h"

namespace population_test {

void WriteArchiveFile(const std::filesystem::path& file,
                      const std::vector<bigtool::Member>& members) {
    bigtool::Archive archive;
    std::string error;
    ASSERT_TRUE(bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive, &error)) << error;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(host::WriteHostFile(file.string(), archive.bytes));
}

}  // namespace population_test
