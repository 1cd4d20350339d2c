#pragma once

// The painter's debug view: every leaf cell of one layer outlined in green
// on the ground, switched on by the visual-effects test toggles
// (cVisualEffectsTest::m_Enable, the layer slot in m_LayerId).

// Draws the current world's painter; the visual-effects test view calls it
// from its render step (cVisualEffectsTest::sWorldPainterRender).
void cWorldPainterManRender();

// The height the cells are drawn at is the first human dancer's: the
// population installs its source (true with the height) while it exists;
// without one, or without a dancer, the cells lie at height 0, the stage
// floor.
using tWPDancerHeightSource = bool (*)(float& z);
void SetWorldPainterDancerHeightSource(tWPDancerHeightSource source);
