#include "core/startup/async_device.h"

cVKAsyncFile g_asyncDevice;

namespace {

constexpr unsigned int kSpinUpOpenFlags = 1;
constexpr int kSpinUpOpenPriority = 0;

}  // namespace

void OpenDiscSpinUpFile(const char* path) {
    using qz::core::filesys::AsyncOp;
    g_asyncDevice.mpHandle = nullptr;
    g_asyncDevice.Open(path, kSpinUpOpenFlags, nullptr, nullptr, kSpinUpOpenPriority);
    while (g_asyncDevice.GetStatus(0) == AsyncOp::kStatusBusy) {
        cVKFileSystem::handleErrors(false);
    }
    g_asyncDevice.mpHandle = g_asyncDevice.GetResultHandle();
}
