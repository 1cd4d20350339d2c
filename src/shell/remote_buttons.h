#pragma once

// What the shell's screens read of the remotes in the pad cache: whether a
// remote answers on a channel and which buttons it holds.

#include <cstdint>

class cPadCache;

// True when the pad cache is initialised and the remote on `channel` reports
// a device (type not "none") without error; `held` then receives its held
// buttons.
bool RemoteHeldButtons(const cPadCache* cache, int32_t channel, uint32_t* held);

// The held buttons of the first answering remote, in channel order, that
// holds any button of `mask`; 0 when none does.
uint32_t FirstRemoteHolding(const cPadCache* cache, uint32_t mask);
