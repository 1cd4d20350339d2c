#pragma once

// The demo disc as `make disc` builds it: a copy, in a temporary folder
// removed with the object, of the disc the build tree's mkdisc writes from
// content/ (the target encore_demo_disc, rebuilt with the tests when
// content/ or mkdisc changes; see cmake/Encore.cmake). A test may change its
// copy.

#include <string>

namespace gameflow_test {

class DemoDisc {
public:
    DemoDisc();
    ~DemoDisc();
    DemoDisc(const DemoDisc&) = delete;
    DemoDisc& operator=(const DemoDisc&) = delete;

    // False when mkdisc failed; the folder is then unusable.
    bool Built() const { return mBuilt; }
    const std::string& Path() const { return mPath; }

private:
    std::string mRoot;
    std::string mPath;
    bool mBuilt = false;
};

// Removes the sound-effect and speech banks (data/audio/SFX/**/*.abk) from a
// disc folder, so that a run's mix holds only the music: the menus' clicks
// and the announcer then fail quietly. The number of banks removed.
int RemoveSoundBanks(const std::string& disc);

}  // namespace gameflow_test
