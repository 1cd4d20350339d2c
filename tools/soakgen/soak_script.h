#pragma once

// A soak's input: random but well-formed remote input for a length of
// virtual time and a seed. The same length and seed always give the same
// script. The remotes (with their nunchuks) are connected at boot; then one
// remote at a time does one thing: a button press or hold, a shake, pointing,
// the Home menu opened and closed, and now and then a disconnection followed
// by a reconnection. Now and then every remote in turn leaves the round the
// way a player does, through the pause menu (kPauseQuitComment marks it).

#include <cstdint>
#include <string>

namespace soakgen {

struct tSoakSettings {
    int64_t seconds = 60;  // virtual time covered, from the machine's boot
    uint64_t seed = 1;
    int32_t remotes = 1;  // 1 or 2
};

// How often, out of 100 actions, the remotes leave the round through the
// pause menu; the comment line written before each such step.
constexpr int kPauseQuitPercent = 3;
constexpr const char* kPauseQuitComment = "pause and quit";

// The generator's own arithmetic (no host library distribution), so a seed
// gives one script everywhere.
class cSoakRandom {
public:
    explicit cSoakRandom(uint64_t seed) : mState(seed) {}
    uint64_t Next();
    // A number in [0, bound); 0 for a bound of 0.
    uint64_t Below(uint64_t bound);
    // A number in [low, high].
    int64_t Between(int64_t low, int64_t high);

private:
    uint64_t mState;
};

// What a script holds: the remotes' actions (rests included) and how many
// of them were the way out through the pause menu.
struct tSoakCounts {
    int64_t actions = 0;
    int64_t pauseQuits = 0;
};

// The script's text in the input-script format; its counts when asked.
std::string WriteSoakScript(const tSoakSettings& settings, tSoakCounts* counts = nullptr);

}  // namespace soakgen
