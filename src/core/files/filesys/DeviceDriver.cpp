#include "core/files/filesys/DeviceDriver.h"

#include <cstring>

#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/Handle.h"

namespace qz::core::filesys {

DeviceDriver::DeviceDriver(const char* root) {
    if (root != nullptr) {
        AddRoot(root);
    }
}

DeviceDriver::~DeviceDriver() = default;

void DeviceDriver::Restore() {
    Root* root = mpRootHead;
    while (root != nullptr) {
        Root* next = root->mpLink;
        Free(root, sizeof(Root));
        root = next;
    }
    mpRootHead = nullptr;
    mpRootTail = nullptr;
    mRootCount = 0;
}

bool DeviceDriver::AddRoot(const char* name) {
    if (name == nullptr || std::strlen(name) > kMaxRootLength) {
        return false;
    }
    auto* root = static_cast<Root*>(Allocate(sizeof(Root)));
    if (root == nullptr) {
        return false;
    }
    root->mpLink = nullptr;
    std::memset(root->mName, 0, sizeof root->mName);
    std::memcpy(root->mName, name, std::strlen(name));
    if (mpRootTail != nullptr) {
        mpRootTail->mpLink = root;
    } else {
        mpRootHead = root;
    }
    mpRootTail = root;
    ++mRootCount;
    return true;
}

Handle::~Handle() {
    if (mpDriverFile != nullptr && mpDriver != nullptr) {
        mpDriver->Close(mpDriverFile);
    }
    mpDriverFile = nullptr;
}

}  // namespace qz::core::filesys
