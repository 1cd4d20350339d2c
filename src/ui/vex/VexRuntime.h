#pragma once

// The runtime's entry points: start and stop, one update and one draw per
// game frame, movie loading, extensions and calls into running scripts.
// All of them run on the game's main thread.

#include <cstddef>
#include <cstdint>

#include "ui/vex/VexInput.h"

struct VexInitParmsT;
class VexCIH;
class VexDisplayList;
class VexExtObject;
class VexLinker;
class VexLoader;
class VexValue;

// Starts the runtime (null: the default parameters). The pools
// (VexAllocatorInitialize) must exist.
void VexInitialize(const VexInitParmsT* parms);
void VexShutdown(int flag);
// Unloads every movie and starts the movie half of the runtime again: what
// VexShutdown and VexInitialize do, except that the value layer (the global
// object, the library classes, the string pool) and the loader stay. The
// levels go without their unload handlers, as at shutdown; the pool's
// tables, queues, timers and input state, the linker, the clip stack, the
// clock and the movie version start as new, and what nothing reaches any
// more is collected. A movie file the host still holds (a preload) stays
// loaded and linked, so a later VexLoadAnimation places it without reading
// or resolving it again; like any movie loaded once, its init actions do
// not run a second time. Nothing happens when the runtime is not running.
void VexRestart();
bool VexIsInitialized();
const VexInitParmsT& VexGetInitParms();

// One frame cycle with the elapsed milliseconds.
void VexUpdate(unsigned int elapsedMs);
void VexRender();

// Input, queued for the next tick (ignored before start-up). A pointer
// position names the pointer 0 or 1; button events carry the host's
// controller number (pointer buttons: 2 and 3).
void VexSetDPDPosition(int x, int y, unsigned char controller);
void VexAddToInputQueue(int type, int state, int controller);
void VexAddToInputAnalogQueue(const VexAnalogStickInfo& info);
void VexFlushInputQueue();

// The controller of the event being handled (13 when none).
int VexGetDPDEventControllerId();

// Calls `functionName` on the object at `targetPath` (null: level 0) with
// the texts as string arguments, the first first. The result's text is
// written into `resultBuffer` (when given), cut at `resultSize` bytes on a
// character boundary. Returns 1 when a function was found and called, else
// 0; more than 32 arguments are refused without a call.
int VexCallFunction(const char* functionName, char* resultBuffer, size_t resultSize,
                    const char* targetPath, int argCount, ...);
int VexCallFunctionArgs(const char* functionName, char* resultBuffer, size_t resultSize,
                        const char* targetPath, int argCount, const char* const* arguments);

void VexLoadAnimation(const char* movieName, const char* targetPath);
void VexPartialGarbageCollection();
void VexDeallocateAllStrings();

// The clip at `level`; a placeholder (kind 19) is made when there is none.
// Null without a running runtime.
VexCIH* _VexGetAnimationAtLevel(int level);
// The level list (null when not running).
VexDisplayList* VexLevelDisplayList();
// Whether the lowest level holds a placed movie.
bool VexLowestLevelHasMovie();
// Whole frame periods of the lowest level's movie; 1 when a tick ran.
// While input is recorded at most one tick runs per call.
int _tick(unsigned int elapsedMs);

// The number syntax test of isNaN, conversions and comparisons.
bool _isNaN(const VexValue* value);

VexLoader* VexRuntimeLoader();
VexLinker* VexRuntimeLinker();
