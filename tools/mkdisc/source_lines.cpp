#include "source_lines.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace mkdisc {

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

bool ForEachSourceLine(const std::string& text, const std::string& name,
                       const std::function<bool(const SourceLine&, std::string*)>& record,
                       std::string* error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        SourceLine source;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            source.words.push_back(word);
        }
        if (source.words.empty()) {
            continue;
        }
        source.where = name + " line " + std::to_string(number) + ": ";
        if (!record(source, error)) {
            return false;
        }
    }
    return true;
}

bool ParseSourceNumber(const std::string& word, long long low, long long high, long long& value) {
    if (word.empty()) {
        return false;
    }
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* start = word.c_str();
    const char* digits = hex ? start + 2 : start;
    // strtoll would also take leading blanks, and a sign after "0x".
    const bool signAllowed = !hex && (digits[0] == '-' || digits[0] == '+');
    if (std::isxdigit(static_cast<unsigned char>(digits[0])) == 0 && !signAllowed) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end != start + word.size()) {
        return false;
    }
    if (parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace mkdisc
