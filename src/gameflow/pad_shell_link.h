#pragma once

// The pad cache as the console shell and the Home button see it: the shell
// stops every rumble through it, and the Home button is held when a connected
// remote without error holds it.

class cPadCache;

// Whether a remote of the cache (tried in channel order) is connected, has
// no error and holds the Home button; false without a cache.
bool RemoteHoldsHome(const cPadCache* cache);

// The shell's pad link: on while the application's pad cache exists.
void InstallPadShellLink();
void RemovePadShellLink();
