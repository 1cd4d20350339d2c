#pragma once

// A small disc for the events that pick a prebuilt choreography: a folder
// holding only the choreography index "data/choreo/choreolist.bcl".

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/backend/BEImage.h"

namespace eventstest {

// One prebuilt choreography of the index: song, level, index, players.
using tPrebuiltEntry = std::array<uint8_t, 4>;

// A new folder under the temporary directory named `name` and the process
// id, holding the index of `entries` in their order.
inline std::filesystem::path MakePrebuiltChoreoDisc(const std::string& name,
                                                    const std::vector<tPrebuiltEntry>& entries) {
    namespace fs = std::filesystem;
    const fs::path disc = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(disc);
    fs::create_directories(disc / "data/choreo");
    std::vector<uint8_t> bytes(4 + 4 * entries.size());
    BEImage::Put32(bytes.data(), static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        std::copy(entries[i].begin(), entries[i].end(), bytes.begin() + 4 + 4 * i);
    }
    std::ofstream(disc / "data/choreo/choreolist.bcl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return disc;
}

}  // namespace eventstest
