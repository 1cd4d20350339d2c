/*
 * Copies one frame's shot from the run folder to the kept folder, then compares that copy with its
 * golden.
 */
#include "run_shots.h"

#include <gtest/gtest.h>

#include "picture_compare.h"

namespace gameflow_test {

namespace fs = std::filesystem;

void ExpectShotMatchesGolden(const fs::path& runFolder, const Shot& shot,
                             const ShotFolders& folders, host::video::Picture* picture) {
    const fs::path kept = fs::path(folders.kept) / (std::string(shot.name) + ".png");
    fs::create_directories(folders.kept);
    // Without overwriting, a picture kept by an earlier run would make the copy throw.
    fs::copy_file(ShotFile(runFolder, shot.frame), kept, fs::copy_options::overwrite_existing);
    host::video::Picture drawn;
    std::string why;
    ASSERT_TRUE(gxscene_test::ReadPng(kept.string(), drawn, why)) << why;
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(drawn, folders.golden + "/" + shot.name + ".png",
                                               folders.drawn, shot.name),
              "");
    // A mismatch is not fatal, so the caller gets the picture even then.
    if (picture != nullptr) {
        *picture = std::move(drawn);
    }
}

}  // namespace gameflow_test
