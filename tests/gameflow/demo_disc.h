#pragma once

// The demo disc as `make disc` builds it: mkdisc run over content/ into a
// temporary folder, removed with the object.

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

}  // namespace gameflow_test
