#pragma once

// The eight effects every dancer carries, in the order of the character
// effects manager's record: shadow, halo, combo strike, combo charge,
// glitter, burst, on fire and the top flourish. Each but the shadow points
// the dancer back at itself when linked, so the dance logic and the other
// effects reach it through the dancer (null until linked).

#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/ExplosionFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/LuminaroFX.h"
#include "characters/rider/OnFireFX.h"
#include "characters/rider/ShadowFX.h"
