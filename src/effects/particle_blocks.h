#pragma once

// Emitter parameter blocks for the scene particles: every word 0 but the
// ones a block sets, and the stage and token blocks as their effects run
// them.

#include <cstdint>

struct tParticleData;

// Sets every word of the block to 0.
void ZeroParticleBlock(tParticleData& block);
// The stage particles' block `index` (0 to 5); blocks 0 to 3 are left 0: no
// stage runs them.
void FillStageParticleBlock(int32_t index, tParticleData& block);
void FillTokenParticleBlock(tParticleData& block);
