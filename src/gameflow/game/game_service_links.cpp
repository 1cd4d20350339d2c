#include "gameflow/game/game_service_links.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "characters/anim/anim_game_event.h"
#include "characters/rider/Rider.h"
#include "dance/input/InputPad.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "hud/hud_services.h"
#include "shell/cUnplug.h"

namespace {

const tAnimGameEvent* CurrentAnimEvent() {
    // One record, rewritten on each question: the animation rules read it at
    // once and keep nothing.
    static tAnimGameEvent record;
    const iGameEvent* event =
        cGameFlowMan::instance != nullptr ? cGameFlowMan::instance->getCurrentEvent() : nullptr;
    if (event == nullptr) {
        return nullptr;
    }
    record.danceStyle = event->m_danceStyle;
    record.facialAnimation = event->m_bFacialAnimation;
    return &record;
}

bool CurrentMoveEvent(int32_t* gameType, int32_t* danceStyle) {
    const iGameEvent* event =
        cGameFlowMan::instance != nullptr ? cGameFlowMan::instance->getCurrentEvent() : nullptr;
    if (event == nullptr) {
        return false;
    }
    *gameType = static_cast<int32_t>(event->m_gameType);
    *danceStyle = static_cast<int32_t>(event->m_danceStyle);
    return true;
}

const iGameEvent* Event() {
    return cGameFlowMan::get()->getCurrentEvent();
}

Audio::cQoxMusic* Music() {
    Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    return audio != nullptr ? audio->GetQoxMusic() : nullptr;
}

const Audio::cSoundtrackData* Soundtrack() {
    Audio::cQoxMusic* music = Music();
    return music != nullptr && music->isSoundtrackDataAvailable() ? music->getSoundtrackData()
                                                                  : nullptr;
}

class cFlowHudGame final : public cHudIdleGame {
public:
    bool HasCurrentEvent() override { return Event() != nullptr; }
    int32_t HumanPlayerCount() override {
        const iGameEvent* event = Event();
        return event != nullptr ? static_cast<int32_t>(event->m_numHumans) : 0;
    }
    int32_t ControllerIndex(int32_t human) override {
        const iGameEvent* event = Event();
        if (event == nullptr || human < 0 || human >= iGameEvent::kNumControllers) {
            return -1;
        }
        return event->m_controllers[human];
    }
    uint32_t GameType() override {
        const iGameEvent* event = Event();
        return event != nullptr ? static_cast<uint32_t>(event->m_gameType) : 0;
    }
    int32_t PadButtonCount(int32_t controller) override {
        const cInputPad* pad = KVTApp != nullptr ? KVTApp->getInputPad(controller) : nullptr;
        return pad != nullptr ? pad->mCount : 0;
    }
    bool PadButtonHeld(int32_t controller, int32_t button) override {
        const cInputPad* pad = KVTApp != nullptr ? KVTApp->getInputPad(controller) : nullptr;
        if (pad == nullptr || button < 0 || button >= cInputPad::kNumButtons) {
            return false;
        }
        return pad->mButtons[button].held != 0;
    }
    // A human shows the name of its profile's custom character.
    bool GetHumanDancer(int32_t index, tHudDancer& out) override {
        const cRider* rider = GamePopulation().HumanDancer(index);
        if (rider == nullptr) {
            return false;
        }
        const tBECustomCharacterData* profile =
            cCommonBE::getCustomCharacterBySlot(rider->m_profileIndex);
        out.rider = rider;
        out.avatar = rider->m_avatarNumber;
        out.name = profile != nullptr ? profile->name : rider->m_name;
        // A profile made without a name goes by its base character's name,
        // as the show calls it, so the stage never shows a blank name.
        if (profile != nullptr && profile->name[0] == u'\0') {
            const char16_t* roster = cCutSceneEvent::RosterName(profile->character);
            if (roster != nullptr) {
                out.name = roster;
            }
        }
        return true;
    }
    // A computer dancer shows its character's own name.
    bool GetComputerDancer(int32_t index, tHudDancer& out) override {
        const cRider* rider = GamePopulation().ComputerDancer(index);
        if (rider == nullptr) {
            return false;
        }
        out.rider = rider;
        out.avatar = rider->m_avatarNumber;
        out.name = rider->m_name;
        return true;
    }
    // The microphone's playthrough volume; the idle answer without one.
    float GetMicVolume() override {
        const Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
        return microphone != nullptr ? microphone->getInGameVolumeMultiplier()
                                     : cHudIdleGame::GetMicVolume();
    }
    void SetMicVolume(float volume) override {
        if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
            microphone->setInGameVolumeMultiplier(volume);
        } else {
            cHudIdleGame::SetMicVolume(volume);
        }
    }
    // Saved with the options at the next save.
    void SetOptionsMicVolume(float volume) override { cOptionsBE::Data.micVolume = volume; }
    bool IsBatteryLow(int32_t playerSlot) override {
        const cUnplug* unplug = cUnplug::Monitor();
        return unplug != nullptr && unplug->isBatteryLow(playerSlot);
    }
    bool IsSongPlaying() override {
        Audio::cQoxMusic* music = Music();
        return music != nullptr && music->IsPlaying();
    }
    float GetSongTime() override {
        Audio::cQoxMusic* music = Music();
        return music != nullptr ? music->GetSongTime(false) : 0.0f;
    }
    float GetSongLength() override {
        Audio::cQoxMusic* music = Music();
        return music != nullptr ? music->GetSongLength() : 0.0f;
    }
    int32_t GetNumBeats() override {
        const Audio::cSoundtrackData* data = Soundtrack();
        return data != nullptr ? data->getNumBeats() : 0;
    }
    float BeatNumberToMs(int32_t beat) override {
        const Audio::cSoundtrackData* data = Soundtrack();
        return data != nullptr ? static_cast<float>(data->BeatNumberToMs(beat)) : 0.0f;
    }
};

cFlowHudGame gHudGame;

}  // namespace

void InstallAnimGameEventSource() {
    SetAnimGameEventSource(&CurrentAnimEvent);
    // The moves, their managers and the brains read the same event.
    MoveHooks().currentEvent = &CurrentMoveEvent;
}

void InstallHudGame() {
    SetHudGame(&gHudGame);
}

void RemoveHudGame() {
    SetHudGame(nullptr);
}
