#pragma once

// The controller library's start-up call. The game makes it once during
// system start-up; the remotes themselves are reached through WPAD and KPAD
// (rvl/wpad.h, rvl/kpad.h), which it also brings up on the host.

#include "rvl/types.h"

void PADInit();
