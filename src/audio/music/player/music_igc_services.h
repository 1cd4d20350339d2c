#pragma once

// The cut scenes' way to the interactive music: installed by the audio root
// while it exists, so a cut scene's song loads, steps and unloads on the
// root's music player. The speech requests still go nowhere.

namespace Audio {

void InstallMusicIgcServices();
void RemoveMusicIgcServices();

}  // namespace Audio
