#pragma once

// Start and stop of the value layer: the release vectors, the string pool,
// the permanent values and the register file, in the order the runtime's
// start and shutdown run them. The pools (VexAllocatorInitialize) must
// exist before the start and outlive the stop.

struct VexInitParmsT;

void VexCoreInitialize(const VexInitParmsT& parameters);
void VexCoreShutdown();
