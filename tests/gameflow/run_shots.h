#pragma once

// The shots of an `encore` run against their golden pictures.

#include <filesystem>
#include <string>

#include "encore_command.h"
#include "host/video.h"

namespace gameflow_test {

// Where a run's shots are kept for people to look at, where their goldens
// stand, and the folder under the temporary folder that takes a drawn
// picture that differs from its golden.
struct ShotFolders {
    std::string kept;
    std::string golden;
    std::string drawn;
};

// Keeps the shot that the run in `runFolder` took at `shot.frame` as
// <kept>/<name>.png and expects it to match <golden>/<name>.png. Fails
// fatally when the shot cannot be read; the picture in `picture` when asked.
void ExpectShotMatchesGolden(const std::filesystem::path& runFolder, const Shot& shot,
                             const ShotFolders& folders, host::video::Picture* picture = nullptr);

}  // namespace gameflow_test
