#pragma once

// Stand-ins for the application's services that other subsystems build: each
// is called at its place in start-up, records that it ran, and does the least
// the rest of the start-up needs. Each subsystem replaces its stand-in by
// name when it lands.

#include <cstdint>

namespace app_standin {

// The services a start-up step stands in for, in start-up order.
enum eService : int32_t {
    kFXLoader,  // cFXLoader::Init
    kServiceCount,
};

// Records that a stand-in ran.
void Ran(eService service);
// How many times it ran since the counts were last cleared.
int32_t RunCount(eService service);
void ClearRunCounts();

}  // namespace app_standin
