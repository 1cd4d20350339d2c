// The "Cursor" snowflake trail, stepped through its native as the movie
// does, with the engine's generator seeded for each test.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/hash/Random.h"
#include "natives_fixture.h"
#include "ui/natives/cCursorCmdTranslator.h"

namespace {

using nativestest::NativesRuntime;
using N = NativesRuntime;
using Flake = cCursorCmdTranslator::tSnowflake;
// A flake is known by its cursor and its slot, and the slot also names its members in the
// response. The tests therefore walk all slots and do not expect the living flakes to sit side by
// side.
constexpr int kFlakes = cCursorCmdTranslator::kFlakes;

// A flake's members carry its slot as a suffix, so "active" for slot 3 is "active_3".
std::string Member(const char* name, int slot) {
    return std::string(name) + "_" + std::to_string(slot);
}

// The active member is sent when a flake is born or dies and is absent otherwise. Presence has to
// be tested along with the value, or a step without news could be read as a change.
bool Born(VexValue* response, int slot) {
    const std::string active = Member("active", slot);
    return N::Has(response, active.c_str()) && N::Bool(response, active.c_str());
}

// An empty slot sends no active member at all, so only a member that is present and false counts
// as a death.
bool Died(VexValue* response, int slot) {
    const std::string active = Member("active", slot);
    return N::Has(response, active.c_str()) && !N::Bool(response, active.c_str());
}

// The comparisons are strict, so a flake exactly on an edge is still inside: y = 500 lives on and
// y = 500.1 does not.
bool Outside(const t2vect& p) {
    return p.y > 500.0f || p.y < -100.0f || p.x < -250.0f || p.x > 850.0f;
}

float Length(const t2vect& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

class CursorNativesTest : public testing::Test {
protected:
    // A fixed seed makes the random births repeat from run to run. The body runs once natives has
    // been built, so the sequence starts at the same point whatever the set-up did.
    CursorNativesTest() { VKsrand(7); }

    VexValue* Update(int cursor, bool active, float x, float y) {
        return natives.Call("Cursor", "Update", {N::I(cursor), N::B(active), N::F(x), N::F(y)});
    }
    // This refers to the translator's own flake, which the next Update changes. A test that needs
    // the values from before a step has to copy them first.
    const Flake& FlakeAt(int cursor, int slot) {
        return cCursorCmdTranslator::mInstance->GetFlake(cursor, slot);
    }
    int Alive(int cursor) {
        int alive = 0;
        for (int k = 0; k < kFlakes; ++k) {
            alive += FlakeAt(cursor, k).alive ? 1 : 0;
        }
        return alive;
    }

    NativesRuntime natives;
};

TEST_F(CursorNativesTest, FirstUpdateSpawnsNothingAndOtherCursorsAreRefused) {
    // The first position must not count as a movement, although it lies far more than fifteen
    // units from the origin.
    VexValue* response = Update(0, true, 100.0f, 100.0f);
    ASSERT_NE(response, nullptr);
    for (int k = 0; k < kFlakes; ++k) {
        EXPECT_FALSE(N::Has(response, Member("active", k).c_str()));
    }
    // Only cursors 0 and 1 exist. Others get the runtime's undefined value and not a null pointer,
    // hence the null check before isUndefined is called.
    for (int cursor : {2, 5, -1}) {
        VexValue* refused = Update(cursor, true, 300.0f, 100.0f);
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(refused->isUndefined()) << cursor;
    }
}

// Births while a slot is free, over many steps of one movement length.
struct SpawnCount {
    // A step is eligible when it begins with a free slot. Births in such steps give the rate, and
    // births in the remaining steps are counted apart because there must be none.
    int eligible = 0;
    int births = 0;
    int birthsWhenFull = 0;
};

TEST_F(CursorNativesTest, MovementsOverFifteenUnitsSpawnOneTimeInFive) {
    auto run = [this](int cursor, float step) {
        SpawnCount count;
        // This sets the starting point at x = 300. The loop then swings between 300 + step and
        // 300, so every following update is a movement of exactly the given length.
        Update(cursor, true, 300.0f, 200.0f);
        for (int i = 0; i < 6000; ++i) {
            // Taken before the update, because the step itself may fill the last slot or free one.
            const bool free = Alive(cursor) < kFlakes;
            VexValue* response = Update(cursor, true, i % 2 == 0 ? 300.0f + step : 300.0f, 200.0f);
            int births = 0;
            for (int k = 0; k < kFlakes; ++k) {
                births += Born(response, k) ? 1 : 0;
            }
            EXPECT_LE(births, 1);
            (free ? count.births : count.birthsWhenFull) += births;
            count.eligible += free ? 1 : 0;
        }
        return count;
    };
    // Fifteen units exactly must shed nothing, so the limit is exclusive. The second run uses the
    // other cursor and starts with empty slots of its own.
    const SpawnCount exact = run(0, 15.0f);
    EXPECT_EQ(exact.births, 0);
    const SpawnCount over = run(1, 16.0f);
    EXPECT_EQ(over.birthsWhenFull, 0) << "no birth while all ten flakes live";
    ASSERT_GT(over.eligible, 1000);
    const double rate = double(over.births) / over.eligible;
    // With 1000 eligible steps the standard deviation of a 0.2 rate is about 0.013, so a margin of
    // 0.03 leaves room for chance while still telling one in five from one in four.
    EXPECT_NEAR(rate, 0.2, 0.03) << over.births << " of " << over.eligible;
    // Unless a good number of steps began with full slots, the check for births while full would
    // prove nothing.
    EXPECT_GT(6000 - over.eligible, 100) << "the slots did fill up";
}

TEST(CursorStartingVelocity, NeverFasterThanTwo) {
    VKsrand(11);
    const t2vect movements[] = {{0, 0}, {16, 0}, {-300, 40}, {25, 25}, {0, -100}, {19, 0}};
    for (const t2vect& d : movements) {
        // The velocity is drawn at random, so each movement is tried many times. The small
        // addition to 2.0 allows for rounding in the length.
        for (int i = 0; i < 300; ++i) {
            const t2vect v = cCursorCmdTranslator::startingFlakeVel(d);
            EXPECT_LE(Length(v), 2.0f + 1e-5f) << d.x << "," << d.y;
            if (d.x == 0 && d.y == 0) {
                EXPECT_NEAR(Length(v), 1.0f, 1e-3f) << "a unit direction without movement";
            }
        }
    }
}

TEST_F(CursorNativesTest, FlakesDriftDampAndKeepSpinning) {
    // Shake the pointer until a few flakes live, then let them fall.
    for (int i = 0; Alive(0) < 3 && i < 400; ++i) {
        // Each swing covers 60 units, well over the fifteen needed, so every update has its chance
        // to shed a flake.
        Update(0, true, i % 2 == 0 ? 200.0f : 260.0f, 100.0f);
    }
    ASSERT_GE(Alive(0), 3);
    int damped = 0;
    for (int step = 0; step < 1000; ++step) {
        Flake before[kFlakes];
        for (int k = 0; k < kFlakes; ++k) {
            before[k] = FlakeAt(0, k);
        }
        // An inactive pointer neither sheds nor pushes flakes here, which leaves drift, damping
        // and spin as the only influences on them.
        VexValue* response = Update(0, false, 0.0f, 0.0f);
        for (int k = 0; k < kFlakes; ++k) {
            if (!before[k].alive) {
                continue;
            }
            const Flake& after = FlakeAt(0, k);
            // Death is decided on the position before the step. A flake that crosses the edge now
            // is still moved and reported, and dies in the next update, whose response carries no
            // position for it.
            if (Outside(before[k].position)) {
                EXPECT_TRUE(Died(response, k));
                EXPECT_FALSE(after.alive);
                EXPECT_FALSE(N::Has(response, Member("x", k).c_str()));
                EXPECT_FALSE(N::Has(response, Member("y", k).c_str()));
                continue;
            }
            ASSERT_TRUE(after.alive) << "a flake inside the box lives on";
            // The order is drift, move, damp. A velocity of (1, 1) becomes (1.01, 1.055), the
            // position moves by that amount, and only then is the velocity reduced for the next
            // step.
            const t2vect drifted{before[k].velocity.x + 0.01f, before[k].velocity.y + 0.055f};
            EXPECT_EQ(after.position.x, before[k].position.x + drifted.x);
            EXPECT_EQ(after.position.y, before[k].position.y + drifted.y);
            if (Length(drifted) <= before[k].maxSpeed) {
                // The comparison is exact, so the factor has to be written as a product with the
                // reciprocal; dividing by 1.02 could differ in the last bit.
                EXPECT_EQ(after.velocity.x, drifted.x * (1.0f / 1.02f));
                EXPECT_EQ(after.velocity.y, drifted.y * (1.0f / 1.02f));
                ++damped;
            } else {
                // Above its maxSpeed a flake is braked much harder: a drifted speed of 3 drops to
                // 2, where ordinary damping would leave about 2.94.
                EXPECT_EQ(after.velocity.x, drifted.x * (1.0f / 1.5f));
            }
            EXPECT_GE(std::fabs(after.rotationSpeed), 0.5f);
            EXPECT_FLOAT_EQ(N::Float(response, Member("y", k).c_str()), after.position.y);
            EXPECT_FLOAT_EQ(N::Float(response, Member("rot", k).c_str()), after.rotation);
        }
    }
    // Makes sure the gentle damping branch was really taken and the checks inside it ran.
    EXPECT_GT(damped, 0);
    EXPECT_EQ(Alive(0), 0) << "every flake fell out of the box";
}

TEST_F(CursorNativesTest, PushedFlakesNeverSpinSlowerThanTheFloor) {
    // Circle the pointer through the flakes it sheds, so pushes slow some
    // of their spins down.
    for (int i = 0; i < 2000; ++i) {
        // A turn of 0.7 radians on a radius of 40 moves the pointer by about 27 units, enough for
        // each step to shed a flake while the pointer stays among those already falling.
        const float angle = 0.7f * float(i);
        Update(1, true, 320.0f + 40.0f * std::cos(angle), 240.0f + 40.0f * std::sin(angle));
        for (int k = 0; k < kFlakes; ++k) {
            if (FlakeAt(1, k).alive) {
                // The spin may run either way, so the floor applies to its absolute value.
                ASSERT_GE(std::fabs(FlakeAt(1, k).rotationSpeed), 0.5f) << i;
            }
        }
    }
}

TEST_F(CursorNativesTest, TitleScreenFlakesFallFromAboveTheScreen) {
    // In this mode flakes are born although the pointer is inactive, so the updates below pass no
    // movement at all.
    natives.Call("Cursor", "SetInTitleScreen", {N::B(true)});
    int births = 0;
    for (int i = 0; i < 400 && births < 5; ++i) {
        Flake before[kFlakes];
        for (int k = 0; k < kFlakes; ++k) {
            before[k] = FlakeAt(0, k);
        }
        VexValue* response = Update(0, false, 0.0f, 0.0f);
        for (int k = 0; k < kFlakes; ++k) {
            if (!Born(response, k)) {
                continue;
            }
            ++births;
            const Flake& flake = FlakeAt(0, k);
            // Born at y = -30, then one step of a unit speed and the drift.
            EXPECT_GE(flake.position.y, -31.0f);
            EXPECT_LE(flake.position.y, -28.9f);
            // The x limits follow from a start between 0 and 640: a unit speed to either side plus
            // the drift of 0.01 gives at most 641.01.
            EXPECT_GE(flake.position.x, -1.0f);
            EXPECT_LE(flake.position.x, 641.1f);
            const float alpha = N::Float(response, Member("alpha", k).c_str());
            const float scale = N::Float(response, Member("scale", k).c_str());
            EXPECT_GE(alpha, 25.0f);
            EXPECT_LT(alpha, 100.0f);
            EXPECT_GE(scale, 0.75f);
            EXPECT_LT(scale, 1.2f);
            // This is an extra step for all flakes, made in the middle of the slot loop. The loop
            // goes on reading the earlier response, so births that happen in this step are not
            // counted.
            VexValue* next = Update(0, false, 0.0f, 0.0f);
            EXPECT_FALSE(Died(next, k)) << "the upper bound lies at -100";
            EXPECT_TRUE(FlakeAt(0, k).alive);
        }
    }
    EXPECT_GE(births, 5);
    // Leaves the mode off again for whatever runs next.
    natives.Call("Cursor", "SetInTitleScreen", {N::B(false)});
}

}  // namespace
