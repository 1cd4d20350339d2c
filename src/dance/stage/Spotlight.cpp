/*
 * Chooses each frame where a dancer's star belongs and whether it shows, then moves the stored
 * position there and passes it to the star effect. With two dancers outside the dance game types
 * the star follows the dancer and the current singer decides its visibility; otherwise it marks
 * the given cell. The position is kept between frames because the easing starts from it.
 */
#include "dance/stage/Spotlight.h"

#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/backend/CommonBE.h"

namespace {

// eSingingPlayer of the song player.
constexpr int32_t kPlayer1Sings = 0;
constexpr int32_t kPlayer2Sings = 1;
constexpr int32_t kNobodySings = 3;

// The star eases a tenth of the way to its new place each frame while it shows.
constexpr float kEase = 0.1f;

bool StarGameType(int32_t type) {
    return type == kGameTypeDance || type == kGameTypeDanceCoop || type == 9;
}

}  // namespace

Spotlight::Spotlight(eDancer dancer, tBEGameType gameType)
    : m_dancer(dancer), m_gameType(gameType) {}

void Spotlight::Reset() {
    m_position = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void Spotlight::Update(cStage* stage, bool active, bool okPosition, bool inTarget, t2Vector cell) {
    const iDanceStageHost& host = DanceStageHost();
    const bool dancing = (static_cast<int32_t>(m_gameType) & kGameTypeDance) != 0;
    const bool twoDancers = stage != nullptr && stage->isTwoDancers();
    bool shown = true;
    // Starting from the old position keeps the star in place when neither a stage nor a dancer
    // position is available.
    t4Vector target = m_position;
    t4Vector dancerPosition;
    const bool haveDancer = host.dancerWorldPosition(m_dancer, &dancerPosition);
    if (!dancing && twoDancers) {
        // On a singing stage each dancer's star follows its own singer.
        const int32_t singer = host.currentSingingPlayer();
        if (m_dancer == 0 && (singer == kPlayer2Sings || singer == kNobodySings)) {
            shown = false;
        }
        if (m_dancer == 1 && (singer == kPlayer1Sings || singer == kNobodySings)) {
            shown = false;
        }
        if (haveDancer) {
            target = dancerPosition;
        }
    } else {
        if (!active) {
            shown = false;
        }
        if (okPosition && !inTarget) {
            // One step early: the star waits under the dancer.
            if (haveDancer) {
                target = dancerPosition;
            }
        } else if (stage != nullptr) {
            target = stage->getWorldPositionFromStagePosition(cell);
        }
    }
    // Stored before the exits below, so IsShown is current even when no star is drawn.
    m_shown = shown;
    if (!StarGameType(static_cast<int32_t>(cCommonBE::Data.gameType))) {
        return;
    }
    iSpotFX* star = host.spotFX();
    if (star == nullptr) {
        return;
    }
    if (star->isActive(m_dancer)) {
        // From 10 units away the star moves 1, then 0.9. An inactive star jumps instead, so it
        // does not slide in from an old place.
        m_position += (target - m_position) * kEase;
    } else {
        m_position = target;
    }
    star->update(m_dancer, shown, m_position, inTarget, 0, !twoDancers);
}
