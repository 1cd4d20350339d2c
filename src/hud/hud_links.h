#pragma once

// The HUD's links to the code below it that calls it:
//  - the character controls' HUD calls (iControlHud) reach the HUD manager's
//    elements of a player while the manager exists;
//  - the HUD's clip calls (iHudMovie: "ROZEVE.*" and the elements' own) go
//    to the UI runtime while it runs; a missing clip or function, or no
//    runtime, answers nothing.

// Installs both (process-wide; they stay for the run).
void InstallHudLinks();
