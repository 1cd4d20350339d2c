#pragma once

// Song folders for the song tests: a four-channel stream (one tone for the
// music in channels 0-1, another for the guide vocal in 2-3) written with
// the sample writer, a "track.inf" and a chart, under a disc folder's
// "data/audio/Music", and a machine that boots the game audio on that disc
// with the message bus up and the game module reported present.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/game/audio_stand_ins.h"

namespace Audio {
class cQoxMusic;
}

namespace songtest {

struct ToneSong {
    double seconds = 2.0;
    double musicHz = 440.0;
    double vocalHz = 660.0;
};

// Writes track.snr/.sns/.sek of `song` and the given "track.inf" (none
// when empty) into `folder` under the disc's music folder, and lists the
// folders in "tracklist.txt".
void WriteSongFolder(const std::filesystem::path& disc, const std::string& folder,
                     const ToneSong& song, const std::string& trackInfo);
void WriteTrackList(const std::filesystem::path& disc, const std::vector<std::string>& folders);

class GameStandIns final : public Audio::iAudioStandIns {
public:
    bool HasFrontEndModule() override { return inFrontEnd; }
    bool HasGameModule() override { return !inFrontEnd; }
    bool inFrontEnd = false;
};

// Boots the audio root (both stages) over `disc` with `standIns`, a message
// bus and a frame observer that appends the first main channel to `heard`;
// tears everything down after `body`.
void RunSongMachine(const std::filesystem::path& disc, GameStandIns& standIns,
                    std::vector<int32_t>& heard, const std::function<void()>& body);

// Loads playlist track `index` whole (in preview mode when asked) and
// processes it, letting virtual time run while the loads are under way.
void LoadTrack(Audio::cQoxMusic* music, int index, bool preview = false);

// Power of `hz` in `samples` (Goertzel), per sample.
double TonePower(const std::vector<int32_t>& samples, size_t begin, size_t end, double hz);

}  // namespace songtest
