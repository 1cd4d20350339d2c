#include "support/golden_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace support {

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ExpectGoldenText(const std::filesystem::path& golden, const std::string& text) {
    if (std::getenv("ENCORE_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden) << text;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden << " is missing; the run printed:\n" << text;
    std::stringstream expected;
    expected << in.rdbuf();
    const std::vector<std::string> want = TextLines(expected.str());
    const std::vector<std::string> got = TextLines(text);
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string w = i < want.size() ? want[i] : "<end>";
        const std::string g = i < got.size() ? got[i] : "<end>";
        EXPECT_EQ(g, w) << golden.filename() << " line " << i + 1;
        if (g != w) {
            break;
        }
    }
}

}  // namespace support
