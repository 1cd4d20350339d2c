#include "core/startup/startup_standins.h"

namespace startup_standins {

void InitFileSystem() {}

void CloseFileSystem() {}

void InitExceptions() {}

}  // namespace startup_standins
