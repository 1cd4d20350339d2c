#pragma once

// The demo disc's choreographies: each source "SSS_P_L_II.txt" (song,
// players, level, index) becomes the member "SSS_P_L_II.bct" of
// "choreo.big", and "choreolist.bcl" lists them in name order.

#include <filesystem>
#include <string>

#include "gamedata/saves/ChoreoManager.h"

namespace choreotool {

// The header a choreography's name stands for; false for any other name.
bool ParseChoreoName(const std::string& stem, ChoreoHeader& header);

// Writes `disc`/choreo.big and `disc`/choreolist.bcl from the sources in
// `sources`; false with a reason.
bool WriteChoreoDisc(const std::filesystem::path& sources, const std::filesystem::path& disc,
                     int* files, std::string* error);

}  // namespace choreotool
