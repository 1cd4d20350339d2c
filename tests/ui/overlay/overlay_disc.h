#pragma once

// A disc folder for the overlay tests: the demo disc's UI movies assembled
// from their sources, the UI font archive and the locale files; and a
// machine started over it as the game starts one (graphics manager, file
// layer, localisation in English, UI fonts).

#include <filesystem>
#include <functional>
#include <string>

namespace overlaytest {

// Writes the disc into `root`; false with `why` set when a part fails.
bool WriteDisc(const std::filesystem::path& root, std::string* why);

// Runs `body` as the game's main thread over the disc in `root`; false when
// the machine did not end cleanly.
bool RunOnDisc(const std::filesystem::path& root, const std::function<void()>& body);

}  // namespace overlaytest
