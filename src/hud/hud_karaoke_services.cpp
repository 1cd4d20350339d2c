/*
 * Answers the karaoke HUD's questions from the song player, microphone, application, graphics
 * manager and dance queries. Each source is looked up anew on every call, and a missing one gives
 * a neutral value instead of an error. Callers go through HudKaraoke, which returns the installed
 * implementation or else the built-in one. The chunk scores come through a separately installed
 * function.
 */
#include "hud/hud_karaoke_services.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "core/app/app_man.h"
#include "dance/moves/MoveQuery.h"
#include "hud/hud_dance_services.h"
#include "render/ngc_graphics_man.h"

namespace {

HudChunkScores gChunkScores = nullptr;

class cHudKaraokeOverGame final : public iHudKaraoke {
public:
    float SongTime() override {
        Audio::cQoxMusic* music = Music();
        return music != nullptr ? music->GetSongTime(false) : 0.0f;
    }
    // A chart that is still loading counts as no chart, so callers never get a half-read one.
    Audio::cSongInfo* Chart() override {
        Audio::cQoxMusic* music = Music();
        Audio::cSongInfo* chart = music != nullptr ? music->getSongInfo() : nullptr;
        return chart != nullptr && chart->IsLoaded() ? chart : nullptr;
    }
    float KaraokeTimeDisplayed() override {
        Audio::cQoxMusic* music = Music();
        if (music == nullptr || !music->isSoundtrackDataAvailable()) {
            return 0.0f;
        }
        return music->getSoundtrackData()->GetKaraokeTimeDisplayed();
    }
    float MicrophoneRms() override {
        const Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
        return microphone != nullptr ? microphone->getRms() : 0.0f;
    }
    float PitchMatchLevel() override {
        Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
        return microphone != nullptr ? microphone->getPitchAnalyzer()->getPitchMatchLevel()
                                     : kNoVoice;
    }
    float ChunkScore(int vertex) override {
        return gChunkScores != nullptr ? gChunkScores(vertex) : -1.0f;
    }
    uint32_t FrameNumber() override {
        return cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0;
    }
    int EffectTexture(int slot) override {
        return TheGraphicsMan != nullptr ? TheGraphicsMan->getEffectTexMap(slot) : -1;
    }
    // The first sequence begin after `nowMs` on the dancer's target timeline,
    // walked from the move query's target position.
    bool NextSequenceBeginMs(int32_t dancer, int32_t nowMs, int32_t& at) override {
        // Without a query, or with neither a valid iterator nor a target, there is no timeline to
        // search and the answer is false.
        const MoveQuery* query = HudDance().GetMoveQuery(dancer);
        if (query == nullptr) {
            return false;
        }
        // Searching moves a local iterator, leaving the query's own member in place.
        MoveTimeline::Iterator it = query->m_targetIt;
        if (!it.IsValid()) {
            if (query->m_target == nullptr) {
                return false;
            }
            it = query->m_target->GetIterator();
        }
        it.MoveTo(nowMs);
        // 1 << 30 is 1073741824, over twelve days in milliseconds, so the limit does not cut a
        // song's search short.
        constexpr int32_t kNoLimit = 1 << 30;
        // The step comes before the test, so an event the iterator already stands on after MoveTo
        // is not reported. Other events are passed over, and at is written only on success.
        while (!it.IsPastEnd() && it.MoveToNextEvent(kNoLimit)) {
            if (it.AtSequenceBegin()) {
                at = it.GetTime();
                return true;
            }
        }
        return false;
    }

private:
    // The audio system must be initialised before the player is asked for, and the result may
    // still be null.
    static Audio::cQoxMusic* Music() {
        return Audio::cAudioInterface::isAudioInited() ? Audio::cAudioInterface::getQoxMusic()
                                                       : nullptr;
    }
};

cHudKaraokeOverGame gGameKaraoke;
iHudKaraoke* gKaraoke = nullptr;

}  // namespace

iHudKaraoke& HudKaraoke() {
    return gKaraoke != nullptr ? *gKaraoke : gGameKaraoke;
}

// Keeps only the pointer and never deletes it, so the object must live until it is replaced.
void SetHudKaraoke(iHudKaraoke* karaoke) {
    gKaraoke = karaoke;
}

void SetHudChunkScores(HudChunkScores scores) {
    gChunkScores = scores;
}
