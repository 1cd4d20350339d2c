#pragma once

// The engine's globals and internal operations, shared by its parts. All of
// these run with the engine lock held and `Mndr::mdstate` the project they
// work on, unless said otherwise.

#include <cstdint>

#include "audio/music/Mndr.h"
#include "audio/music/MndrTypes.h"
#include "core/hash/Random.h"

namespace JX::Thread {
class Mutex;
}

namespace Mndr {

extern MNDRFINDERSTATE* mdstates[kProjectSlots];
extern MNDRFINDERSTATE* mdstate;
extern uint8_t inited;
extern uint8_t paused;
extern MndrSongProgressFunc songprogress;
extern MndrEventReleaseFunc eventrelease;
extern MndrEventActionFunc eventaction;
extern uint32_t milliseconds;
extern char bankservice;
extern int8_t volscale;
extern uint32_t defaultfxbus;
extern void* (*memalloc)(int size);
extern void (*memfree)(void* block);

}  // namespace Mndr

extern JX::Thread::Mutex* mndrmutex;
extern cRandom seedMNDR;

// Lock, memory, selection.
int MNDRI_lock(int64_t timeoutMs);
void MNDRI_unlock();
void* MNDRI_memalloc(int size);
void MNDRI_memfree(void* block);
uint32_t MNDRI_switchproject(int slot, uint32_t mask);
int MNDRI_switchvoice(uint32_t handle);
Mndr::MNDRTRACK* MNDRI_gettrackptr(uint32_t handle);
uint32_t MNDRI_random();
void MNDRI_stop(Mndr::MNDRTRACK* track);
void MNDRI_volume(Mndr::MNDRTRACK* track, signed char volume);
void MNDRI_mainvoice(Mndr::MNDRTRACK* track, int on);
int MNDRI_status(Mndr::MNDRTRACK* track, Mndr::MNDRSTATUS* status);
void MNDRI_service(char kind);

// Map look-ups.
uint8_t* MNDRI_getnode(int node);
Mndr::MNDRTRACKINFO* MNDRI_gettrackinfo(int slot);
uint32_t MNDRI_sampleoffset(int node);
// The region's length in ms; 0 for a node without a region.
uint32_t MNDRI_regionlength(int node);
// The map's event with this id (masked), searched from the last one.
uint8_t* MNDRI_findevent(uint32_t id, uint32_t mask);
// A project variable's value, 0 outside the table.
int32_t MNDRI_getvariable(Mndr::MNDRFINDERSTATE* project, uint32_t index);
void MNDRI_setvariable(Mndr::MNDRFINDERSTATE* project, uint32_t index, int32_t value);

// Nodes and beat timing.
int MNDRI_routenode(int from, int to);
int MNDRI_nextnode(int node, int value, int commit);
int MNDRI_pickclosestbranch(int count, int value, const uint8_t* node);
int MNDRI_enternode(int from, int to, int value, int commit);
void MNDRI_seeknextnode(int slot);
int MNDRI_queuenode(Mndr::MNDRTRACK* track);
int MNDRI_choosesynchtime(int node, const uint8_t* section, const Mndr::MNDRBEATINFO& master,
                          uint32_t& time);
int MNDRI_beatinfo(Mndr::MNDRTRACK* track, Mndr::MNDRBEATINFO* info);
int MNDRI_calcwaitbeat(int step, int division, int first, const Mndr::MNDRBEATINFO* info);
int MNDRI_timeremaining(Mndr::MNDRTRACK* track);
int MNDRI_readyfornewrequest(Mndr::MNDRTRACK* track);
int MNDRI_trackstatus(Mndr::MNDRTRACK* track);
void MNDRI_getmastertrack();

// Fades, banks, stream data.
void MNDRI_fade(Mndr::MNDRTRACK* track, int target, int durationMs, int curve);
void MNDRI_sfxfade(Mndr::MNDRTRACK* track, int target, int durationMs, int curve);
void MNDRI_drylevelfade(Mndr::MNDRTRACK* track, int target, int durationMs, int curve);
void MNDRI_pitchfade(Mndr::MNDRTRACK* track, int target, int durationMs, int curve);
void MNDRI_stretchfade(Mndr::MNDRTRACK* track, int target, int durationMs, int curve);
int MNDRI_calcfade(Mndr::MNDRFADESTATS& fade);
void MNDRI_setfadevolume(Mndr::MNDRTRACK* track);
void MNDRI_setfadesfxlevel(Mndr::MNDRTRACK* track);
void MNDRI_setfadedrylevel(Mndr::MNDRTRACK* track);
void MNDRI_setfadepitchmult(Mndr::MNDRTRACK* track);
void MNDRI_setfadetimestretch(Mndr::MNDRTRACK* track);
int MNDRI_loadbank(Mndr::MNDRTRACK* track, int bank);
int MNDRI_loadbankdata(Mndr::MNDRTRACK* track, int bank, int bytes);
int MNDRI_subbankready(Mndr::MNDRTRACK* track, int bank);
int MNDRI_unloadbank(Mndr::MNDRTRACK* track, int bank);
int MNDRI_unloadmostneglectedsubbank(Mndr::MNDRTRACK* track);
int MNDRI_bytesperms(int slot);

// Events and actions.
uint8_t* MNDRI_copyevent(const uint8_t* event);
int MNDRI_addevent(uint32_t projectIds, uint8_t* event);
int MNDRI_serviceeventqueue();
int MNDRI_serviceevent(int slot);
int MNDRI_eventtakespriority(int slot);
void MNDRI_releaseevent(int slot, Mndr::MNDREVENTRESULT reason);
void MNDRI_removeevent(uint8_t* event);
void MNDRI_moveevent(uint8_t* from, uint8_t* to);
int MNDRI_serviceaction(uint8_t* event, uint8_t* action);
void MNDRI_conditiondone(uint8_t* event, uint8_t* condition, int result, uint8_t* last);
int MNDRI_restoretolastwhile(uint8_t* action, uint8_t* event);
int MNDRI_getvalue(int index, int kind, Mndr::MNDRTRACK* track, uint8_t* event);
void MNDRI_setvalue(int index, int kind, int value, Mndr::MNDRTRACK* track, uint8_t* event);
// Drops every queued event whose copy lies in `project`'s pool.
void MNDRI_dropeventsinpool(Mndr::MNDRFINDERSTATE* project);
