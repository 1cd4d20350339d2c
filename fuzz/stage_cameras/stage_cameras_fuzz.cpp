// Feeds arbitrary bytes to the stage camera file reader. Whatever it
// accepts must write back into a file that reads again with the same
// number of intro cameras.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dance/stage/stage_camera_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes in an allocation of their own, so any read past them shows.
    const std::vector<uint8_t> image(data, data + size);
    auto cameras = std::make_unique<stagecam::tStageCameras>();
    const stagecam::eReadResult result =
        stagecam::ReadCameraFile(image.data(), image.size(), *cameras);
    if (result == stagecam::eReadResult::kTooShort) {
        return 0;
    }
    if (cameras->intro.size() > stagecam::kMaxIntroCameras) {
        std::abort();
    }
    const std::vector<uint8_t> written = stagecam::WriteCameraFile(*cameras);
    auto again = std::make_unique<stagecam::tStageCameras>();
    if (stagecam::ReadCameraFile(written.data(), written.size(), *again) !=
            stagecam::eReadResult::kRead ||
        again->intro.size() != cameras->intro.size()) {
        std::abort();
    }
    return 0;
}
