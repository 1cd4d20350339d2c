#pragma once

// The stage and token particles' one tuning value ("Unused", range 0 to 0)
// as the tuning menus name it: the effect classes' own statics.

#include <cstdint>

#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"

namespace pending {

inline int32_t& gStageParticlesUnused = cStageParticles::m_Unused;
inline int32_t& gTokenParticlesUnused = cTokenParticles::m_Unused;

}  // namespace pending
