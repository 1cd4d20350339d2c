#pragma once

// The choreography editor's song (game types 65 and 69): the players
// improvise, and when their exit animations end what they danced is recorded
// as a new user choreography of the song. The overlay's replay command
// queues a dance event in which computer dancers replay the recording.

#include <cstdint>

#include "dance/moves/MoveTimeline.h"
#include "gameflow/events/cChallengeEvent.h"

class cEditionEvent final : public cChallengeEvent {
public:
    // A groovy is kept only when the next move starts at least this many
    // beats later.
    static constexpr int32_t kGroovyMinBeats = 4;
    static constexpr int32_t kUserSlots = 10;

    explicit cEditionEvent(tBEGameType type) : cChallengeEvent(type) {}

    void init() override;
    void start() override { startChallenge(kCameraGame); }
    void update() override;
    void end() override;

    // False (nothing recorded or saved) when every user slot of the song is
    // taken or the choreography index is not ready.
    bool recordChoreography();
    void publishChoreographyInfo();
    void setEditedChoreographyLevel(int32_t level) { m_editedLevel = level; }
    int32_t getEditedChoreographyLevel() const { return m_editedLevel; }
    float getValidityPercentage(int32_t dancer) const;

    // Copies the moves worth keeping of `performed` into `recorded`.
    static void RecordTimeline(const MoveTimeline& performed, MoveTimeline& recorded);

    MoveTimeline m_recordedTimelines[2];
    int32_t m_editedLevel = 1;
    float m_validity[2] = {0.0f, 0.0f};
    bool m_bReplayRequested = false;
    bool m_bRecorded = false;

private:
    void queueReplay();
};
