#pragma once

// The console shell's checks that the Home menu runs each frame while it
// holds the main loop (kept apart: the shell's headers and the renderer's
// each declare their own screen rectangle).

// The disc, reset and power checks of one main-loop pass.
void RunShellSpecialChecks();
// Shows the disc-eject screen when the drive reports an error.
void TriggerShellEjectScreen();
