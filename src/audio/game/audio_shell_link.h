#pragma once

// The console shell's view of the game audio: whether the root exists,
// whether the application is in the front end or the game, the master volume
// and the root's pause stack. Installed by the first start-up stage, so the
// disc-error checks pause and mute the real output.

namespace Audio {

void InstallAudioShellLink();

}  // namespace Audio
