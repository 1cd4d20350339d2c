#pragma once

// A soak's input: random but well-formed remote input for a length of
// virtual time and a seed. The same length and seed always give the same
// script. Each remote (with its nunchuk) is connected at boot and then does
// one thing at a time: button presses and holds, shakes, pointing, the Home
// button, and now and then a disconnection followed by a reconnection.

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
