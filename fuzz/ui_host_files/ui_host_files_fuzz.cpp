// The UI host's readers of movie files from the disc: the first byte picks
// the reader, the rest is the file. 0: a geometry file (".geo"), decoded
// into shapes; otherwise a movie package, searched for the four members of
// the short name "m" and each member's packed size read.

#include <cstdint>
#include <vector>

#include "core/files/zindle/KilnCodec.h"
#include "ui/host/cVexMemoryLoadingIntegration.h"
#include "ui/host/vex_geometry_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    if (data[0] == 0) {
        std::vector<tVexGeoShape> shapes;
        DecodeVexGeometry(file.data(), uint32_t(file.size()), shapes);
        return 0;
    }
    for (const char* extension : {".vex", ".const", ".geo", ".gsh"}) {
        uint32_t memberSize = 0;
        const uint8_t* member =
            FindVexPackageMember(file.data(), uint32_t(file.size()), "m", extension, &memberSize);
        if (member != nullptr) {
            DecompressSize(member, memberSize);
        }
    }
    return 0;
}
