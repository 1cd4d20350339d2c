// The application object, built during static construction so that
// TheAppMan is valid when the game's entry starts.

#include "gameflow/kvt_app.h"

cKVTApp* KVTApp = nullptr;

namespace {

cKVTApp gApplication;

}  // namespace
