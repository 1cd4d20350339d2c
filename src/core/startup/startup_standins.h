#pragma once

// Stand-ins for the start-up steps whose services are not built yet: the file
// system and the disc-error handling.
// Each is replaced in place when its service lands.

namespace startup_standins {

// The file-system manager, its devices and search path; and its close.
void InitFileSystem();
void CloseFileSystem();

// Disc-error, reset and power handling.
void InitExceptions();

}  // namespace startup_standins
