/*
 * Gives the dance stage code one access point to the song player, message bus and world. Callers
 * go through DanceStageHost(), which returns the installed host or the built-in one; the latter
 * looks its services up anew on each call and falls back to a neutral answer. A second class
 * records spotlight calls so they can be read back.
 */
#include "dance/stage/dance_stage_host.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "core/message/MsgBus.h"
#include "world/stream/cWorld.h"

namespace {

// The music object is asked for only once audio reports it is initialised; callers must still
// handle null.
Audio::cQoxMusic* SongPlayer() {
    return Audio::cAudioInterface::isAudioInited() ? Audio::cAudioInterface::getQoxMusic()
                                                   : nullptr;
}

iDanceStageHost gBaseHost;
iDanceStageHost* gHost = nullptr;

}  // namespace

void cSpotFXStandIn::update(int32_t dancer, bool shown, const t4Vector& position, bool onTarget,
                            int32_t starMode, bool oneDancerStage) {
    // Index 1 goes to the second slot and any other value to the first, so an odd index cannot run
    // past the array.
    tCall& call = mCalls[dancer == 1 ? 1 : 0];
    call.made = true;
    call.shown = shown;
    call.position = position;
    call.onTarget = onTarget;
    call.starMode = starMode;
    call.oneDancerStage = oneDancerStage;
}

float iDanceStageHost::songTime() const {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? music->GetSongTime(false) : 0.0f;
}

int32_t iDanceStageHost::currentSingingPlayer() const {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? static_cast<int32_t>(music->getCurrentSingingPlayer())
                            : static_cast<int32_t>(Audio::kSingingPlayerNobody);
}

int32_t iDanceStageHost::activeCharacterCount() const {
    return 0;
}

bool iDanceStageHost::dancerWorldPosition(int32_t, t4Vector*) const {
    return false;
}

cMsgBus* iDanceStageHost::bus() const {
    return cMsgBus::ms_instance;
}

tInstanceRecord* iDanceStageHost::worldInstance(uint64_t nameHash) const {
    return cWorld::m_pTheWorld != nullptr ? cWorld::m_pTheWorld->getInstanceByHash(nameHash)
                                          : nullptr;
}

iSpotFX* iDanceStageHost::spotFX() const {
    return nullptr;
}

iDanceStageHost& DanceStageHost() {
    return gHost != nullptr ? *gHost : gBaseHost;
}

void SetDanceStageHost(iDanceStageHost* host) {
    gHost = host;
}
