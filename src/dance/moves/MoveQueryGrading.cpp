// The grading half of MoveQuery: combo timing and swing status, tempo
// measurement and groovy status.

#include <cmath>

#include "dance/moves/MoveQuery.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/CommonBE.h"

using Iterator = MoveQuery::Iterator;

namespace {

constexpr int32_t kGameTypePractice = 17;
constexpr int32_t kGameTypeEditionBit = 64;

}  // namespace

// Uses the beat length at the target's current place, so the same number of beats can give
// different times along the song.
int MoveQuery::BeatsToMs(float beats) const {
    return SaturateToInt(beats * m_targetIt.GetSongBeatLength());
}

bool MoveQuery::SwingGrid(const Iterator& seqBegin, int* firstStart, int* spacing) const {
    const int swings = seqBegin.GetSequence().GetNumSwings();
    if (swings <= 0) {
        return false;
    }
    // The combo runs until the target's sequence complete.
    Iterator complete = m_targetIt;
    complete.MoveTo(seqBegin.GetTime());
    if (!complete.AtSequenceComplete()) {
        // If no sequence complete follows, the iterator ends at kEndTime and the spacing is worked
        // out from that. With the first swing at 5000, the complete at 9000 and four swings, the
        // spacing is 1000 and the windows start at 5000, 6000, 7000 and 8000.
        while (complete.MoveToNextEvent(MoveTimeline::kEndTime) && !complete.AtSequenceComplete()) {
        }
    }
    // The first two beats after the combo begins carry no swing.
    const iSongBeats& beats = SongBeats();
    const int beat = beats.getBeatNumber(static_cast<uint32_t>(seqBegin.GetTime()));
    *firstStart = BeatToTimelineMs(beats, beat + 2);
    *spacing = SaturateToInt(static_cast<float>(complete.GetTime() - *firstStart) /
                             static_cast<float>(swings));
    return true;
}

int MoveQuery::GetSwingSpacing(const Iterator& seqBegin) const {
    int start = 0;
    int spacing = 0;
    return SwingGrid(seqBegin, &start, &spacing) ? spacing : 0;
}

Iterator MoveQuery::GetIteratorToSwing(const Iterator& seqBegin, int i, SwingMove* swing) const {
    int start = 0;
    int spacing = 0;
    if (!SwingGrid(seqBegin, &start, &spacing)) {
        if (swing != nullptr) {
            *swing = SwingMove(kSwingNone);
        }
        return Iterator();
    }
    Iterator it = seqBegin;
    // The place is the start of the swing's window on the player timeline, whether or not the
    // dancer swung there. The index is not checked against the number of swings.
    it.MoveTo(start + i * spacing);
    if (swing != nullptr) {
        *swing = seqBegin.GetSequence().GetSwing(i);
    }
    return it;
}

int MoveQuery::GetSwingTime(const Iterator& seqBegin, int i) const {
    // For a combo without swings the iterator is unbound, so the result is kBeforeStartTime.
    return GetIteratorToSwing(seqBegin, i, nullptr).GetTime();
}

int MoveQuery::GetSwingRangeEndTime(const Iterator& seqBegin, int i) const {
    int start = 0;
    int spacing = 0;
    if (!SwingGrid(seqBegin, &start, &spacing)) {
        return MoveTimeline::kBeforeStartTime;
    }
    const int swingStart = start + i * spacing;
    const int end = swingStart + spacing;
    // A sequence complete inside the window cuts it short.
    Iterator it = m_targetIt;
    it.MoveTo(swingStart);
    // The walk covers target events after the window's start and before its end; a complete
    // exactly at the end gives the same time either way.
    while (it.MoveToNextEvent(end)) {
        if (it.AtSequenceComplete()) {
            return it.GetTime();
        }
    }
    return end;
}

// Includes a swing standing at `from` but not one exactly at `to`, so a swing on the border of two
// windows belongs to the later one. With no swing in between, the result is past the end and fails
// IsValid.
Iterator MoveQuery::GetSwingInRange(const Iterator& from, const Iterator& to) const {
    Iterator it = from;
    if (it.AtSwing()) {
        return it;
    }
    while (it.MoveToNextEvent(to)) {
        if (it.AtSwing()) {
            return it;
        }
    }
    it.MoveTo(MoveTimeline::kEndTime);
    return it;
}

// The first swing in the window decides and later ones are ignored. With a window of 5000 to 6000,
// a swing at 5400 is graded as soon as now passes 5400; without one the status is open until 6000
// and wrong from then on.
MoveQuery::eSwingStatus MoveQuery::GetSwingStatus(const Iterator& seqBegin, int i) const {
    int first = 0;
    int spacing = 0;
    if (!SwingGrid(seqBegin, &first, &spacing)) {
        return kSwingWaiting;  // a combo without swings has no windows
    }
    const SwingMove expected = seqBegin.GetSequence().GetSwing(i);
    const int start = first + i * spacing;
    const int end = GetSwingRangeEndTime(seqBegin, i);
    const int now = m_targetIt.GetTime();

    Iterator from = m_playerIt;
    from.MoveTo(start);
    Iterator to = m_playerIt;
    to.MoveTo(end);
    const Iterator performed = GetSwingInRange(from, to);
    // The player iterators can hold a swing at the present moment, and that one is graded only
    // once time has moved beyond it.
    if (performed.IsValid() && performed.GetTime() < now) {
        return performed.GetSwing() == expected ? kSwingRight : kSwingWrong;
    }
    if (now >= end) {
        return kSwingWrong;
    }
    return now >= start ? kSwingOpen : kSwingWaiting;
}

float MoveQuery::TempoMinRangeForYellow(float bpm) {
    // The tolerance is narrowest at 130 BPM and grows with the square of the distance: 10 at 130,
    // 12.5 at 145 and 20 at 160, but 13.75 at 115 and 25 at 100. Clamping keeps x within 0 to 1.
    const float clamped = bpm < 100.0f ? 100.0f : bpm > 160.0f ? 160.0f : bpm;
    const float x = std::fabs(clamped - 130.0f) / 30.0f;
    const float edge = clamped > 130.0f ? 20.0f : 25.0f;
    return 10.0f + (edge - 10.0f) * x * x;
}

void MoveQuery::PushTempo(float sample) {
    if (m_tempoCapacity <= 0) {
        return;
    }
    // While the ring fills, the head equals the count and samples are appended. Once full, the
    // head wraps to 0 and the oldest sample is overwritten.
    if (m_tempoHead >= m_tempoCount) {
        m_tempoSamples[static_cast<size_t>(m_tempoCount)] = sample;
        ++m_tempoCount;
    } else {
        m_tempoSamples[static_cast<size_t>(m_tempoHead)] = sample;
    }
    m_tempoHead = (m_tempoHead + 1) % m_tempoCapacity;
}

// Without an ongoing player groovy the function returns early, so the last tempo and its samples
// stay as they were.
void MoveQuery::UpdateTempo(int) {
    const GroovyMove groovy = GetOngoingPlayerGroovy();
    if (!groovy.IsValid()) {
        return;
    }
    const float bpm = SongBeats().BPM();
    const int beatCount = groovy.GetBeatCount();
    // Frames in one cycle of the groovy at the song's tempo, in single
    // precision as the ring has always been sized.
    const float oneFrame = 1.0f / 60.0f;
    const float cycleSeconds = bpm > 0.0f ? (60.0f * static_cast<float>(beatCount)) / bpm : 0.0f;
    const int frames = SaturateToInt(cycleSeconds / oneFrame);
    // A groovy without beats or a cycle shorter than a frame has no tempo
    // to average.
    if (beatCount <= 0 || frames <= 0) {
        return;
    }
    if (m_playerTempo <= 0.0f) {
        m_playerTempo = bpm;
    }
    // Turns cycles per second into beats per minute: 0.5 cycles per second of a four-beat groovy
    // is 120.
    const float sample = 60.0f * m_playerGroovyVelocity * static_cast<float>(beatCount);
    // A groovy of four beats at 120 BPM lasts two seconds, so the ring holds about 120 samples. A
    // new size restarts it filled with the song's tempo, and the average then drifts from there
    // towards the dancer's speed instead of jumping.
    if (frames != m_tempoCapacity) {
        m_tempoSamples = std::make_unique<float[]>(static_cast<size_t>(frames));
        m_tempoHead = 0;
        m_tempoCount = 0;
        m_tempoCapacity = frames;
        for (int i = 0; i < frames; ++i) {
            PushTempo(bpm);
        }
    }
    PushTempo(sample);
    float sum = 0.0f;
    for (int i = 0; i < m_tempoCount; ++i) {
        sum += m_tempoSamples[static_cast<size_t>(i)];
    }
    m_playerTempo = sum / static_cast<float>(m_tempoCount);
}

MoveQuery::eGroovyStatus MoveQuery::GetGroovyStatus() const {
    const GroovyMove player = GetOngoingPlayerGroovy();
    if (!player.IsValid()) {
        return kGroovyNone;
    }
    // These transitions grant a good grade before the target is even looked at, so a late change
    // of groovy is not marked wrong. Practice and auditions are graded without this grace.
    if (cCommonBE::Data.gameType != kGameTypePractice && !m_audition) {
        if (IsInTransitionToGroovy() || IsInTransitionToSequence()) {
            return kGroovyGood;
        }
    }
    const GroovyMove target = GetOngoingTargetGroovy();
    if (!target.IsValid()) {
        return kGroovyNoTarget;
    }
    if (player != target) {
        // The choreography editor accepts any groovy and grades the tempo.
        int32_t gameType = 0;
        // When no event information is available, a different groovy is wrong.
        if (!GetCurrentEventInfo(&gameType, nullptr) || (gameType & kGameTypeEditionBit) == 0) {
            return kGroovyWrong;
        }
    }
    const float beatLength = m_targetIt.GetSongBeatLength();
    const float targetTempo = beatLength > 0.0f ? 60.0f * 1000.0f / beatLength : SongBeats().BPM();
    const float range = TempoMinRangeForYellow(targetTempo);
    const float difference = m_playerTempo - targetTempo;
    // Tested before the fast and slow cases, which would otherwise catch it. For a 120 BPM target
    // the range is about 11.7, so 110 is good, 135 is too fast and 172 is far off.
    if (std::fabs(difference) >= 50.0f) {
        return kGroovyFarOff;
    }
    if (difference > range) {
        return kGroovyTooFast;
    }
    if (difference < -range) {
        return kGroovyTooSlow;
    }
    return kGroovyGood;
}
