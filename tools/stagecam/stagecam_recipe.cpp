/*
 * Turns the text of a stage camera recipe into the bytes of a camera file. WriteCamFromSource runs
 * the whole path: ParseRecipe fills a tRecipe line by line, BuildCameras computes the grid cameras
 * from it and copies the intro flight over, and WriteCameraFile encodes the result. The first bad
 * line stops the work with a reason, and the output bytes are then left as they were.
 */
#include "stagecam_recipe.h"

#include <charconv>
#include <memory>
#include <sstream>

namespace stagecam {

namespace {

// Succeeds when the rest of the line is exactly `count` numbers. A missing word, a word that is
// only partly a number such as "12x", and a word left over all fail.
bool ReadFloats(std::istringstream& line, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(line >> word)) {
            return false;
        }
        const char* end = word.data() + word.size();
        const auto result = std::from_chars(word.data(), end, values[i]);
        if (result.ec != std::errc() || result.ptr != end) {
            return false;
        }
    }
    std::string extra;
    return !(line >> extra);
}

}  // namespace

// Settings land in `recipe` as they are read, so a repeated one keeps its last value while
// intro_camera lines add up. After a failure the values of the earlier lines remain in it.
bool ParseRecipe(const std::string& text, tRecipe& recipe, std::string* error) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const size_t hash = raw.find('#');
        std::istringstream line(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::string key;
        if (!(line >> key)) {
            continue;
        }
        float values[6];
        // Stays false both for an unknown key and for a known key whose numbers do not read, so
        // the one check after the chain reports both cases.
        bool good = false;
        if (key == "cell_size" && (good = ReadFloats(line, values, 1))) {
            recipe.cellSize = values[0];
        } else if (key == "back" && (good = ReadFloats(line, values, 1))) {
            recipe.framing.back = values[0];
        } else if (key == "up" && (good = ReadFloats(line, values, 1))) {
            recipe.framing.up = values[0];
        } else if (key == "intro_duration" && (good = ReadFloats(line, values, 1))) {
            recipe.introDuration = values[0];
        } else if (key == "intro_camera" && (good = ReadFloats(line, values, 6))) {
            if (recipe.intro.size() >= kMaxIntroCameras) {
                if (error != nullptr) {
                    *error = "line " + std::to_string(number) + ": more than " +
                             std::to_string(kMaxIntroCameras) + " intro cameras";
                }
                return false;
            }
            tCameraLoc loc;
            loc.position = t3Vector(values[0], values[1], values[2]);
            loc.target = t3Vector(values[3], values[4], values[5]);
            recipe.intro.push_back(loc);
        }
        if (!good) {
            if (error != nullptr) {
                *error = "line " + std::to_string(number) + ": cannot read \"" + raw + "\"";
            }
            return false;
        }
    }
    return true;
}

void BuildCameras(const tRecipe& recipe, tStageCameras& cameras) {
    t4Vector cells[kGridCells][kGridCells];
    for (int x = 0; x < kGridCells; ++x) {
        for (int y = 0; y < kGridCells; ++y) {
            cells[x][y] = GridCellPosition(x, y, 2, 2, recipe.cellSize, 0.0f);
        }
    }
    ComputeGridCameras(cells, recipe.framing, cameras);
    cameras.introDuration = recipe.introDuration;
    cameras.intro = recipe.intro;
}

bool WriteCamFromSource(const std::vector<uint8_t>& source, const std::string& name,
                        std::vector<uint8_t>& out, std::string* error) {
    tRecipe recipe;
    std::string reason;
    if (!ParseRecipe(std::string(source.begin(), source.end()), recipe, &reason)) {
        if (error != nullptr) {
            *error = name + ": " + reason;
        }
        return false;
    }
    auto cameras = std::make_unique<tStageCameras>();
    BuildCameras(recipe, *cameras);
    out = WriteCameraFile(*cameras);
    return true;
}

}  // namespace stagecam
