#pragma once

// encore-tool's "stagecam" command: "write RECIPE OUT" writes a stage camera
// file from its recipe (stagecam_recipe.h), "dump FILE" prints one as the
// game reads it.

#include <cstdio>
#include <string>
#include <vector>

namespace stagecam {

int RunStageCamCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace stagecam
