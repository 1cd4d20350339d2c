/*
 * Copies the shared disc into a folder named by the process id, reporting a failed copy through
 * mBuilt, and can strip the copy's sound banks.
 */
#include "demo_disc.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace gameflow_test {

namespace fs = std::filesystem;

DemoDisc::DemoDisc() {
    mRoot =
        (fs::temp_directory_path() / ("encore-demo-disc-" + std::to_string(::getpid()))).string();
    mPath = (fs::path(mRoot) / "disc").string();
    std::error_code error;
    // A process that had the same id may have left its folder behind.
    fs::remove_all(mRoot, error);
    fs::create_directories(mRoot, error);
    // The build tree's disc, built once by mkdisc; the copy is this test's own.
    const fs::path shared = ENCORE_DEMO_DISC;
    if (!fs::is_directory(shared, error)) {
        return;
    }
    fs::copy(shared, mPath, fs::copy_options::recursive, error);
    // The copy's error is tested before is_directory reuses the variable, so a copy that stopped
    // partway leaves mBuilt false.
    mBuilt = !error && fs::is_directory(mPath, error);
}

DemoDisc::~DemoDisc() {
    std::error_code error;
    fs::remove_all(mRoot, error);
}

int RemoveSoundBanks(const std::string& disc) {
    int removed = 0;
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the count stays 0.
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(disc) / "data/audio/SFX", error)) {
        if (entry.path().extension() == ".abk") {
            removed += fs::remove(entry.path(), error) ? 1 : 0;
        }
    }
    return removed;
}

}  // namespace gameflow_test
