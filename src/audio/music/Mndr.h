#pragma once

// The interactive-music engine's public calls. A 32-bit handle names the
// targets: bits 0-23 track slots, 24-27 project numbers, 28-31 instances of
// a project; -1 selects everything. Negative results are the codes of
// MndrTypes.h. Every call except MNDR_callbacks, MNDR_setcoreallocator,
// MNDR_numtracks and MNDR_milliseconds holds the engine lock while it runs.

#include <cstdint>

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrTypes.h"

namespace JX::Allocator {
class ICoreAllocator;
}

using MndrSongProgressFunc = void (*)(int projectId, int node);
using MndrEventReleaseFunc = void (*)(void* event, Mndr::MNDREVENTRESULT result);
using MndrEventActionFunc = void (*)(int trackHandle, int b, int a);

// Adds a project from a map image of `size` bytes, used in place (the
// caller keeps it alive and writable until the project is destroyed). The
// project number, or -1 when refused.
int MNDR_addmapfile(char* map, uint32_t size);
void MNDR_callbacks(MndrSongProgressFunc songprogress, MndrEventReleaseFunc eventrelease,
                    MndrEventActionFunc eventaction);
void MNDR_setcoreallocator(JX::Allocator::ICoreAllocator* allocator, unsigned flags);
int MNDR_createstreamtrack(int handle, const char* fileName, int leadMs);
Mndr::IMndrTrack* MNDR_createstreamimp(int handle, int queueLength, float bufferSeconds);
int MNDR_cachestreamdata(int handle, char* data, int size);
int MNDR_getmincachesize(int handle);
int MNDR_event(int handle, unsigned event);
int MNDR_clearallevents(int handle);
int MNDR_stop(int handle);
int MNDR_status(int handle, Mndr::MNDRSTATUS* status);
// The percentage is clamped to 0-100 before it is stored.
int MNDR_volume(int handle, int percent);
int MNDR_numtracks(unsigned mask);
uint32_t MNDR_milliseconds();
int MNDR_destroy(int handle);
int MNDR_shutdown();

// The service entries: the service thread's pass every 50 ms and the audio
// timer's pass about every 10 ms. A pass that finds the engine busy does
// nothing.
void MNDRI_servicetask();
void MNDRI_servicetimer();
