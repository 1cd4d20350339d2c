#pragma once

// The light-group effect belongs to the visual effects; the stage's light
// patterns include it from here.
#include "effects/cLightGroup.h"
