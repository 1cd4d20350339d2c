#pragma once

// encore-tool gestures: train a style's classifier archive from its recipe,
// run an input script's remote through it, measure its recognition rate on
// held-out windows, and compare the game's predictor with libsvm's.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gesturetrain {

int RunGesturesCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// mkdisc: every recipe content/svm/NAME.txt becomes the archive
// data/svm/NAME.big of the disc. False with a reason.
bool WriteGestureArchives(const std::filesystem::path& content, const std::filesystem::path& disc,
                          int* files, std::string* error);

}  // namespace gesturetrain
