#include "appearance_check.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace appearancetool {

namespace {

constexpr int kSkinRows = 6;
constexpr int kSkinValues = 10;
constexpr int kPartValues = 22;
constexpr int kOutfitValues = 33;
constexpr int kOutfitCharacters = 6;
constexpr int kBodyValues = 5;
constexpr int kRosterCharacters = 11;
// The game holds a body row's values to these; a value outside them is a
// mistake in the table.
constexpr double kMinBodyScale = 0.5;
constexpr double kMaxBodyScale = 2.0;

std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool IsNumber(const std::string& token) {
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    return !token.empty() && end == token.c_str() + token.size();
}

struct Checker {
    std::vector<std::string> problems;
    std::vector<std::vector<std::string>> lines;

    void Problem(int line, const std::string& what) {
        problems.push_back("line " + std::to_string(line) + ": " + what);
    }

    // Splits the text into lines of values; a text that does not end right
    // after its last line feed is a problem of its own.
    void Read(const std::string& text) {
        if (text.empty()) {
            problems.push_back("the table is empty");
            return;
        }
        if (text.back() != '\n') {
            problems.push_back("the last row does not end with a line feed");
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(Split(line));
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            for (const std::string& token : lines[i]) {
                if (!IsNumber(token)) {
                    Problem(static_cast<int>(i + 1), "\"" + token + "\" is not a number");
                }
            }
        }
        while (!lines.empty() && lines.back().empty()) {
            lines.pop_back();
            problems.push_back("blank lines after the last row are read as rows of zeros");
        }
    }

    void Rows(size_t first, size_t values) {
        for (size_t i = first; i < lines.size(); ++i) {
            if (lines[i].size() != values) {
                Problem(static_cast<int>(i + 1), std::to_string(lines[i].size()) +
                                                     " values where a row has " +
                                                     std::to_string(values));
            }
        }
    }
};

}  // namespace

std::vector<std::string> CheckTable(const std::string& kind, const std::string& text) {
    Checker check;
    check.Read(text);
    if (!check.problems.empty() && check.lines.empty()) {
        return check.problems;
    }
    if (kind == "skincolors") {
        check.Rows(0, kSkinValues);
        if (check.lines.size() != static_cast<size_t>(kSkinRows)) {
            check.problems.push_back(std::to_string(check.lines.size()) +
                                     " rows where the table has " + std::to_string(kSkinRows));
        }
    } else if (kind == "partcolors") {
        if (check.lines.empty() || check.lines[0].size() != 1) {
            check.Problem(1, "the first line is the row count alone");
            return check.problems;
        }
        check.Rows(1, kPartValues);
        const long declared = std::atol(check.lines[0][0].c_str());
        if (declared != static_cast<long>(check.lines.size() - 1)) {
            check.problems.push_back(std::to_string(check.lines.size() - 1) +
                                     " rows where the first line says " + std::to_string(declared));
        }
    } else if (kind == "presetoutfits") {
        if (check.lines.empty() || check.lines[0].size() != kOutfitCharacters) {
            check.Problem(1, "the first line is the six characters' outfit counts");
            return check.problems;
        }
        check.Rows(1, kOutfitValues);
        long rows[kOutfitCharacters] = {};
        for (size_t i = 1; i < check.lines.size(); ++i) {
            const long character =
                check.lines[i].empty() ? -1 : std::atol(check.lines[i][0].c_str());
            if (character < 0 || character >= kOutfitCharacters) {
                check.Problem(static_cast<int>(i + 1), "the character is not 0-5");
            } else {
                ++rows[character];
            }
        }
        for (int c = 0; c < kOutfitCharacters; ++c) {
            const long declared = std::atol(check.lines[0][static_cast<size_t>(c)].c_str());
            if (declared != rows[c]) {
                check.problems.push_back(
                    "character " + std::to_string(c) + " has " + std::to_string(rows[c]) +
                    " outfits where the first line says " + std::to_string(declared));
            }
        }
    } else if (kind == "bodyshapes") {
        check.Rows(0, kBodyValues);
        bool seen[kRosterCharacters] = {};
        for (size_t i = 0; i < check.lines.size(); ++i) {
            const std::vector<std::string>& row = check.lines[i];
            const int line = static_cast<int>(i + 1);
            if (row.size() != static_cast<size_t>(kBodyValues)) {
                continue;
            }
            const long character = std::atol(row[0].c_str());
            if (character < 0 || character >= kRosterCharacters) {
                check.Problem(line, "the character is not 0-10");
            } else if (seen[character]) {
                check.Problem(line, "character " + row[0] + " has a row above");
            } else {
                seen[character] = true;
            }
            const double shape = std::strtod(row[1].c_str(), nullptr);
            if (!(shape >= -1.0 && shape <= 1.0)) {
                check.Problem(line, "the body shape is not -1 to 1");
            }
            for (size_t axis = 2; axis < row.size(); ++axis) {
                const double scale = std::strtod(row[axis].c_str(), nullptr);
                if (!(scale >= kMinBodyScale && scale <= kMaxBodyScale)) {
                    check.Problem(line, "a scale is not 0.5 to 2");
                }
            }
        }
    } else {
        check.problems.push_back("not an appearance table: " + kind);
    }
    return check.problems;
}

int RunAppearanceCommand(const std::vector<std::string>& arguments, std::FILE* out,
                         std::FILE* err) {
    if (arguments.size() < 2 || arguments[0] != "check") {
        std::fprintf(err, "usage: appearance check FILE...\n");
        return 2;
    }
    int failed = 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& path = arguments[i];
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(err, "%s: cannot read\n", path.c_str());
            failed = 1;
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t slash = path.find_last_of('/');
        std::string kind = path.substr(slash == std::string::npos ? 0 : slash + 1);
        kind = kind.substr(0, kind.find('.'));
        const std::vector<std::string> problems = CheckTable(kind, text);
        for (const std::string& problem : problems) {
            std::fprintf(err, "%s: %s\n", path.c_str(), problem.c_str());
        }
        if (problems.empty()) {
            std::fprintf(out, "%s: sound\n", path.c_str());
        } else {
            failed = 1;
        }
    }
    return failed;
}

}  // namespace appearancetool
