#pragma once

// The application's part in the saves: the first module's load starts the
// back-end data and the save manager, and the main loop serves the manager
// once a pass.

namespace save_service {

// Installs the disc loader of the banner sources and the main loop's save
// service, then runs the back-end data and save start-up (boot check).
void StartGameData();

}  // namespace save_service
