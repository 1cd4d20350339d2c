#pragma once

// The dance HUD's scenes of the hudscene command: feedback words, charge
// gauges, the flourish panels, a combo guide and the editor meters, each
// over scripted dancers on a 640 × 480 screen and a scripted bus; the beat
// balls and the groovy names; the karaoke bubble and the sabotage icon.

class cHUDMan;

namespace hudscene {

void DrawFeedbackWords(cHUDMan& hud);
void DrawChargers(cHUDMan& hud);
void DrawFlourishPanel(cHUDMan& hud);
void DrawCombo(cHUDMan& hud);
void DrawEditorMeters(cHUDMan& hud);
void DrawMetronome(cHUDMan& hud);
void DrawGroovyName(cHUDMan& hud);
void DrawBubble(cHUDMan& hud);
void DrawSabotageIcon(cHUDMan& hud);

}  // namespace hudscene
