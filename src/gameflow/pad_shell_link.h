#pragma once

// The pad cache as the console shell sees it: the shell stops every rumble
// through it.

// The shell's pad link: on while the application's pad cache exists.
void InstallPadShellLink();
void RemovePadShellLink();
