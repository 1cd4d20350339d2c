#include "soak_script.h"

#include <iterator>

#include "inputgen/script_writer.h"
#include "rvl/wpad.h"

namespace soakgen {

namespace {

// The buttons a player presses, the Home button apart, and A with B
// together (the load screens between rounds wait for both).
constexpr uint32_t kButtons[] = {
    WPAD_BUTTON_A,
    WPAD_BUTTON_B,
    WPAD_BUTTON_1,
    WPAD_BUTTON_2,
    WPAD_BUTTON_PLUS,
    WPAD_BUTTON_MINUS,
    WPAD_BUTTON_UP,
    WPAD_BUTTON_DOWN,
    WPAD_BUTTON_LEFT,
    WPAD_BUTTON_RIGHT,
    WPAD_BUTTON_Z,
    WPAD_BUTTON_C,
    WPAD_BUTTON_A | WPAD_BUTTON_B,
};

enum class eAction { kPress, kHold, kShake, kPoint, kHome, kDisconnect, kRest, kPauseQuit };

// Weights out of 100: mostly presses and shakes, a Home press or a lost
// remote now and then, and a way out of the round often enough that an
// hour comes back to the front end many times (the tutorial never ends by
// itself for random play).
eAction PickAction(cSoakRandom& random) {
    const uint64_t roll = random.Below(100);
    if (roll < 40) {
        return eAction::kPress;
    }
    if (roll < 52) {
        return eAction::kHold;
    }
    if (roll < 72) {
        return eAction::kShake;
    }
    if (roll < 82) {
        return eAction::kPoint;
    }
    if (roll < 86) {
        return eAction::kHome;
    }
    if (roll < 89) {
        return eAction::kDisconnect;
    }
    if (roll < 100 - kPauseQuitPercent) {
        return eAction::kRest;
    }
    return eAction::kPauseQuit;
}

// The keys of the way out, as the disc's two pause screens read them. PLUS
// opens the round's pause menu (P01_StarShowPauseMenu: "Resume", "Restart",
// "Quit", the first chosen) or, in the practice, its own (AB03_DancePractice:
// "Resume", "Skip"). UP goes round from "Resume" to "Quit" on P01 and to
// "Skip" on AB03; NEXT (A) takes it. Skip ends the practice there; P01 asks
// once more with "No" chosen, UP moves to "Yes" and NEXT ends the round.
// Only the remote that paused is heard.
constexpr uint32_t kPauseQuitKeys[] = {
    WPAD_BUTTON_PLUS, WPAD_BUTTON_UP, WPAD_BUTTON_A, WPAD_BUTTON_UP, WPAD_BUTTON_A,
};
// The press of each key (a player's, held for a few frames; a direction
// held for 100 ms or more would move twice) and the wait after it, long
// enough for the menu's screen to come up after PLUS.
constexpr int64_t kPauseQuitPressMs = 80;
constexpr int64_t kPauseQuitGapMs = 600;

// The step for each remote in turn: the one that plays the round opens
// and answers the menu; the other's keys fall on a game that ignores them,
// or on the front end once the round has been left.
OSTime WritePauseQuit(inputgen::ScriptWriter& script, int32_t remotes, OSTime at) {
    using inputgen::Milliseconds;
    script.Comment(kPauseQuitComment);
    const OSTime start = at;
    for (int32_t channel = 0; channel < remotes; ++channel) {
        for (const uint32_t key : kPauseQuitKeys) {
            script.Press(at, channel, key, Milliseconds(kPauseQuitPressMs));
            at += Milliseconds(kPauseQuitPressMs + kPauseQuitGapMs);
        }
    }
    return at - start;
}

// The pointer's x (-1 to 1) over the Home menu's right-hand third, its
// "close" choice.
constexpr float kHomeCloseX = 0.8f;

float Unit(cSoakRandom& random) {
    return static_cast<float>(random.Below(1001)) / 1000.0f;
}

// The remotes' actions from boot to the end, one at a time on one timeline
// (a press of one remote never lands inside another's Home menu).
void WriteRemotes(inputgen::ScriptWriter& script, cSoakRandom& random, int32_t remotes, OSTime end,
                  tSoakCounts& counts) {
    using inputgen::Milliseconds;
    for (int32_t channel = 0; channel < remotes; ++channel) {
        script.Connect(0, channel, WPAD_DEVICE_NUNCHUK);
    }
    OSTime at = Milliseconds(500);
    while (at < end) {
        const auto channel = static_cast<int32_t>(random.Below(static_cast<uint64_t>(remotes)));
        OSTime length = 0;
        const eAction action = PickAction(random);
        ++counts.actions;
        switch (action) {
            case eAction::kPress:
                length = Milliseconds(random.Between(50, 200));
                script.Press(at, channel, kButtons[random.Below(std::size(kButtons))], length);
                break;
            case eAction::kHold:
                length = Milliseconds(random.Between(500, 3000));
                script.Press(at, channel, kButtons[random.Below(std::size(kButtons))], length);
                break;
            case eAction::kShake: {
                length = Milliseconds(random.Between(300, 2000));
                const auto axis = static_cast<inputgen::Axis>(random.Below(3));
                const KPADVec3 rest = {0.0f, 0.0f, 1.0f};
                script.Shake(at, channel, rest, axis, 0.5f + 2.5f * Unit(random),
                             1.0f + 5.0f * Unit(random), length);
                break;
            }
            case eAction::kPoint: {
                length = Milliseconds(random.Between(200, 1500));
                script.PointAt(at, channel,
                               {2.0f * Unit(random) - 1.0f, 2.0f * Unit(random) - 1.0f});
                script.StopPointing(at + length, channel);
                break;
            }
            case eAction::kHome: {
                // The Home menu is opened and, untouched, closed again with
                // the pointer on its right-hand choice ("close") and A: the
                // soak is about the game. Home itself would not do: a press
                // the game cannot take (between modules) opens no menu, and
                // a second Home would then open one for the next A to take
                // its first choice, the system menu.
                const OSTime press = Milliseconds(random.Between(80, 200));
                const OSTime open = Milliseconds(random.Between(1000, 3000));
                const OSTime aim = Milliseconds(300);
                script.Press(at, channel, WPAD_BUTTON_HOME, press);
                const OSTime close = at + press + open;
                script.PointAt(close - aim, channel, {kHomeCloseX, 0.0f});
                script.Press(close, channel, WPAD_BUTTON_A, press);
                script.StopPointing(close + press, channel);
                length = press + open + press;
                break;
            }
            case eAction::kDisconnect:
                // Gone for a while, then back with its nunchuk.
                length = Milliseconds(random.Between(1000, 5000));
                script.Disconnect(at, channel);
                script.Connect(at + length, channel, WPAD_DEVICE_NUNCHUK);
                break;
            case eAction::kRest:
                break;
            case eAction::kPauseQuit:
                length = WritePauseQuit(script, remotes, at);
                ++counts.pauseQuits;
                break;
        }
        at += length + Milliseconds(random.Between(100, 1500));
    }
}

}  // namespace

uint64_t cSoakRandom::Next() {
    // splitmix64: small, fast and the same on every host.
    mState += 0x9E3779B97F4A7C15ull;
    uint64_t z = mState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t cSoakRandom::Below(uint64_t bound) {
    return bound == 0 ? 0 : Next() % bound;
}

int64_t cSoakRandom::Between(int64_t low, int64_t high) {
    if (high <= low) {
        return low;
    }
    return low + static_cast<int64_t>(Below(static_cast<uint64_t>(high - low) + 1));
}

std::string WriteSoakScript(const tSoakSettings& settings, tSoakCounts* counts) {
    inputgen::ScriptWriter script;
    script.Comment("soak: " + std::to_string(settings.seconds) + " s, seed " +
                   std::to_string(settings.seed));
    cSoakRandom random(settings.seed);
    const OSTime end = inputgen::Milliseconds(settings.seconds * 1000);
    tSoakCounts written;
    WriteRemotes(script, random, settings.remotes, end, written);
    if (counts != nullptr) {
        *counts = written;
    }
    return script.Text();
}

}  // namespace soakgen
