#pragma once

// The recorded answers kept beside the screen tests (answers/NAME.txt).

#include <fstream>
#include <sstream>
#include <string>

namespace screen_tests {

inline std::string RecordedAnswers(const std::string& name) {
    std::ifstream in(std::string(ENCORE_SCREEN_ANSWERS_DIR) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace screen_tests
