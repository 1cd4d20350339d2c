// The light group's tuning values are defined with the effect
// (effects/cLightGroup.cpp).
#include "gameflow/render/cLightGroup.h"
