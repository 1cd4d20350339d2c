#pragma once

// World files held in memory, for the content tools, tests, fuzz targets and
// benchmarks that run without the console's file system: whole files by
// path, and a chunked reader that cuts a stream file with the world's own
// chunk parser. It can be told to refuse stream requests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/stream/cWorldInterface.h"

class cMemoryWorldFiles final : public iWorldFiles {
public:
    bool load(const char* path, std::vector<uint8_t>& out) override;
    iWorldStreamSource* openStream(uint8_t* ring, uint32_t ringSize) override;

    std::map<std::string, std::vector<uint8_t>> m_files;
    // Stream requests to refuse before taking one.
    int m_refuse = 0;
    // The file offsets of the requests taken, in order.
    std::vector<uint32_t> m_queuedOffsets;
};
