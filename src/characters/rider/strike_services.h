#pragma once

// What the combo strike asks of the game when it goes off: the current
// event's game type (karaoke games strike silently and without a wind-up,
// co-op games sound the strike where the contestant dances) and the strike
// sound itself. The base answers from the back end's game type and plays
// nothing; the game installs its own (gameflow/links/population_links.h).

#include <cstdint>

#include "core/math/Vector4.h"

class iComboStrikeGame {
public:
    // The game-type bits that decide the sound and the wind-up.
    static constexpr int32_t kKaraokeBit = 2;
    static constexpr int32_t kCoopBit = 4;

    virtual ~iComboStrikeGame() = default;
    // The current event's game type.
    virtual int32_t gameType();
    // Where the event's contestant of `peep` stands; false when there is none.
    virtual bool contestantPosition(int32_t /*peep*/, t4Vector& /*position*/) { return false; }
    // The strike sound, at `position` when given, else unplaced.
    virtual void playStrikeSound(const t4Vector* /*position*/) {}
};

iComboStrikeGame& ComboStrikeGame();
// Installs `game` (borrowed); null puts the base back.
void SetComboStrikeGame(iComboStrikeGame* game);
