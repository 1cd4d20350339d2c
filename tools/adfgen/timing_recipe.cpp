#include "timing_recipe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "characters/anim/GameAnimMap.h"
#include "core/hash/HashName.h"

namespace adfgen {

namespace {

bool Fail(std::string* error, int line, const std::string& reason) {
    if (error != nullptr) {
        *error = "line " + std::to_string(line) + ": " + reason;
    }
    return false;
}

// "2s", "0.25s" or "4b"; false for anything else.
bool ParseLength(const std::string& word, double tempo, double& seconds) {
    if (word.size() < 2) {
        return false;
    }
    const char unit = word.back();
    const std::string number = word.substr(0, word.size() - 1);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !(value > 0.0) || value > 2000.0) {
        return false;
    }
    if (unit == 's') {
        seconds = value;
        return true;
    }
    if (unit == 'b') {
        seconds = value * 60.0 / tempo;
        return true;
    }
    return false;
}

bool ParseNumber(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(value) &&
           std::fabs(value) <= 1000.0;
}

// The moves of a motion line after its pattern.
bool ParseMoves(std::istringstream& words, std::vector<Move>& moves) {
    std::string kind;
    while (words >> kind) {
        Move move;
        move.kind = kind;
        std::string amplitude;
        std::string beats;
        std::string phase;
        if (!(words >> amplitude >> beats >> phase) || !ParseNumber(amplitude, move.amplitude) ||
            !ParseNumber(beats, move.beats) || !ParseNumber(phase, move.phase) ||
            !(move.beats > 0.0)) {
            return false;
        }
        if (kind != "sway" && kind != "step" && kind != "arms" && kind != "bounce" &&
            kind != "bob") {
            return false;
        }
        moves.push_back(move);
    }
    return !moves.empty();
}

}  // namespace

bool GlobMatches(const std::string& pattern, const std::string& name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool ParseTimingRecipe(const std::string& text, TimingRecipe& recipe, std::string* error) {
    recipe = TimingRecipe{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string directive;
        if (!(words >> directive)) {
            continue;
        }
        if (directive == "motion") {
            MotionRule rule;
            if (!(words >> rule.pattern) || !ParseMoves(words, rule.moves)) {
                return Fail(error, number,
                            "a motion is a pattern and moves of a kind (sway, step, arms, bounce, "
                            "bob), an amplitude, beats above 0 and a phase");
            }
            recipe.motions.push_back(rule);
            continue;
        }
        std::string first;
        std::string second;
        std::string extra;
        words >> first >> second >> extra;
        if (!extra.empty()) {
            return Fail(error, number, "too many words");
        }
        if (directive == "bank" && !first.empty() && second.empty()) {
            recipe.member = first;
        } else if (directive == "skeleton" && !first.empty() && second.empty()) {
            recipe.skeleton = first;
        } else if (directive == "folded" && !first.empty() && second.empty()) {
            recipe.folded.push_back(first);
        } else if (directive == "names" && !first.empty() && second.empty()) {
            recipe.prefix = first;
        } else if (directive == "tempo" && !first.empty() && second.empty()) {
            char* end = nullptr;
            recipe.tempo = std::strtod(first.c_str(), &end);
            if (end != first.c_str() + first.size() || !(recipe.tempo >= 1.0) ||
                recipe.tempo > 1000.0) {
                return Fail(error, number, "a tempo is 1-1000 beats per minute");
            }
        } else if (directive == "length" && !second.empty()) {
            LengthRule rule;
            rule.pattern = first;
            if (!ParseLength(second, recipe.tempo, rule.seconds)) {
                return Fail(error, number, "a length is a number of seconds (2s) or beats (4b)");
            }
            recipe.lengths.push_back(rule);
        } else {
            return Fail(error, number, "unknown directive \"" + directive + "\"");
        }
    }
    if (recipe.member.empty() || recipe.prefix.empty()) {
        return Fail(error, number, "a recipe names its bank and its names");
    }
    return true;
}

int TimingFrames(const TimingRecipe& recipe, const std::string& name) {
    for (const LengthRule& rule : recipe.lengths) {
        if (GlobMatches(rule.pattern, name)) {
            return static_cast<int>(std::lround(rule.seconds * 30.0)) + 1;
        }
    }
    return 0;
}

bool BuildTimingBank(const TimingRecipe& recipe, Bank& bank, std::string* error) {
    bank.clips.clear();
    for (const char* name : cGameAnimMap::GameAnimNames) {
        const std::string text = name;
        if (text.compare(0, recipe.prefix.size(), recipe.prefix) != 0) {
            continue;
        }
        const int frames = TimingFrames(recipe, text);
        if (frames < 2) {
            if (error != nullptr) {
                *error = "no length rule for " + text;
            }
            return false;
        }
        Clip clip;
        clip.nameHash = GetHashValue32(name);
        clip.frames = frames;
        clip.framesPerChunk = frames;
        clip.parts = 1;
        clip.chunksPerPart = 1;
        Chunk chunk;
        chunk.partClass = 0;
        chunk.frames = frames;
        clip.chunks.push_back(chunk);
        bank.clips.push_back(clip);
    }
    if (bank.clips.empty()) {
        if (error != nullptr) {
            *error = "no game-animation name starts with " + recipe.prefix;
        }
        return false;
    }
    return true;
}

}  // namespace adfgen
