#pragma once

// The scene effects the manager's slots hold that live in their own headers;
// kept so the manager's sources that include this header still find them.

#include "effects/cDiscoBallFX.h"
#include "effects/cSpotFX.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
