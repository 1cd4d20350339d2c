#pragma once

// The practice control's neighbours in the running game: the application's
// first input pad (pad left and right turn the dancer) and the current
// game event's skip. Installed when a practice event initialises.

void InstallPracticeControlGameLinks();
