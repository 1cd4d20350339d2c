#pragma once

#include "render/RenderToggles.h"

// The screen tint and stars of the top flourish level. Its drawing is not
// built yet: it answers as an idle effect in its slot.
class cLuminaroTintFX final : public cVisualEffect {};
