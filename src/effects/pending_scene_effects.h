#pragma once

// Scene effects whose drawing is not built yet: the scene-effects manager
// holds one of each in its slot, so the order of creation, update, render and
// reset is already the game's, and each answers as an idle effect.

#include <cstdint>

#include "render/RenderToggles.h"

class cStageParticles final : public cVisualEffect {};

class cTokenParticles final : public cVisualEffect {};

class cDiscoBallFX final : public cVisualEffect {};

class cSpotFX final : public cVisualEffect {};
