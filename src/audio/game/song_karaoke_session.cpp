#include "audio/game/song_karaoke_session.h"

#include <cmath>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSongInfo.h"
#include "gamedata/backend/CommonBE.h"
#include "host/mic_latency.h"

namespace Audio {

namespace {

constexpr int32_t kGameTypeKaraoke = 2;
constexpr int32_t kGameTypeCoop = 4;

}  // namespace

cSongInfo* cSongKaraokeSession::Chart() const {
    return mpMusic != nullptr ? mpMusic->getSongInfo() : nullptr;
}

uint32_t cSongKaraokeSession::GetSongTimeMS() {
    const int32_t time = mpMusic != nullptr ? mpMusic->GetSongTimeMS(true) : 0;
    return JudgedSongTimeMS(time, MicrophoneDelayMS());
}

bool cSongKaraokeSession::HasChart() {
    return Chart() != nullptr;
}

float cSongKaraokeSession::GetNote(uint32_t timeMs) {
    const cSongInfo* chart = Chart();
    return chart != nullptr ? chart->GetNote(static_cast<float>(timeMs)) : 0.0f;
}

float cSongKaraokeSession::GetNextValidNote(uint32_t timeMs) {
    const cSongInfo* chart = Chart();
    return chart != nullptr ? chart->GetNextValidNote(static_cast<float>(timeMs)) : 0.0f;
}

int32_t cSongKaraokeSession::GetVertexBeforeTime(uint32_t timeMs) {
    const cSongInfo* chart = Chart();
    if (chart == nullptr) {
        return -1;
    }
    return chart->GetVertexIndex(chart->GetVertexBeforeTime(static_cast<float>(timeMs), nullptr));
}

float cSongKaraokeSession::GetTubeStartTime(int32_t vertex) {
    const cSongInfo* chart = Chart();
    const SongVertex* v = chart != nullptr ? chart->GetVertexByIndex(vertex) : nullptr;
    const SongVertex* start = v != nullptr ? chart->GetStartOfTube(v) : nullptr;
    // Before the first tube the vertex itself stands for its start.
    return start != nullptr ? start->mTime : (v != nullptr ? v->mTime : 0.0f);
}

float cSongKaraokeSession::GetTubeLength(int32_t vertex) {
    const cSongInfo* chart = Chart();
    const SongVertex* v = chart != nullptr ? chart->GetVertexByIndex(vertex) : nullptr;
    const SongVertex* start = v != nullptr ? chart->GetStartOfTube(v) : nullptr;
    return start != nullptr ? chart->GetTubeLength(start) : 0.0f;
}

int32_t cSongKaraokeSession::GetEndOfTube(int32_t vertex) {
    const cSongInfo* chart = Chart();
    const SongVertex* v = chart != nullptr ? chart->GetVertexByIndex(vertex) : nullptr;
    return v != nullptr ? chart->GetVertexIndex(chart->GetEndOfTube(v)) : -1;
}

int32_t cSongKaraokeSession::GetCoopSinger(int32_t vertex) {
    const cSongInfo* chart = Chart();
    const SongVertex* v = chart != nullptr ? chart->GetVertexByIndex(vertex) : nullptr;
    return v != nullptr ? static_cast<int32_t>(v->mCoopSinger) : kSingingPlayerNobody;
}

void cSongKaraokeSession::AddScore(int32_t vertex, float score) {
    const cSongInfo* chart = Chart();
    SongVertex* v = chart != nullptr ? chart->GetVertexByIndex(vertex) : nullptr;
    if (v != nullptr) {
        v->mScoreSum += score;
        v->mHitCount += 1;
    }
}

bool cSongKaraokeSession::IsKaraokeCoopEvent() {
    const int32_t type = static_cast<int32_t>(cCommonBE::Data.gameType);
    return (type & kGameTypeKaraoke) != 0 && (type & kGameTypeCoop) != 0;
}

void cSongKaraokeSession::AddToScoreHistory(float /*score*/, float /*noiseThreshold*/,
                                            float /*harmonicity*/) {
    // The karaoke scorer keeps no history of the scored updates
    // (cKaraokeScorer::addToScoreHistory records nothing either).
}

uint32_t JudgedSongTimeMS(int32_t karaokeTimeMs, int32_t microphoneDelayMs) {
    const int64_t judged = int64_t{karaokeTimeMs} - int64_t{microphoneDelayMs};
    return judged > 0 ? static_cast<uint32_t>(judged) : 0u;
}

int32_t MicrophoneDelayMS() {
    // The host keeps the delay within 0..400 ms.
    return static_cast<int32_t>(std::lround(host::microphone::LatencyMilliseconds()));
}

iKaraokeSession* SongPlayerKaraokeSession() {
    static cSongKaraokeSession session(nullptr);
    cQoxAudio* root = cQoxAudio::mAudio;
    cQoxMusic* music = root != nullptr ? root->GetQoxMusic() : nullptr;
    if (music == nullptr) {
        return nullptr;
    }
    session = cSongKaraokeSession(music);
    return &session;
}

}  // namespace Audio
