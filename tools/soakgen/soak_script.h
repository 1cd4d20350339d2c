#pragma once

// A soak's input: random but well-formed remote input for a length of
// virtual time and a seed. The same length and seed always give the same
// script. The remotes (with their nunchuks) are connected at boot; then one
// remote at a time does one thing: a button press or hold, a shake, pointing,
// the Home menu opened and closed, and now and then a disconnection followed
// by a reconnection.

#include <cstdint>
#include <string>

namespace soakgen {

struct tSoakSettings {
    int64_t seconds = 60;  // virtual time covered, from the machine's boot
    uint64_t seed = 1;
    int32_t remotes = 1;  // 1 or 2
};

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

// The script's text in the input-script format.
std::string WriteSoakScript(const tSoakSettings& settings);

}  // namespace soakgen
