#pragma once

// The game flow's answers to the services that wait for it: the animation
// rules' view of the current event, and the HUD's game (event, pads, the
// population's dancers, battery, microphone volume, song; the length of the
// last sequence's beats stays the idle answer, 0).

// Makes the animation rules and the moves read the flow's current event (done once, when
// the flow is first made).
void InstallAnimGameEventSource();
// The HUD's game while a game module is loaded; Remove puts the idle one back.
void InstallHudGame();
void RemoveHudGame();
