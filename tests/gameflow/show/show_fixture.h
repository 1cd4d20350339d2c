#pragma once

// A show fixture: profiles with custom characters, a small item database,
// the message bus and a clean game flow; the random generator is seeded
// per test.

#include <gtest/gtest.h>

#include <memory>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/itemdb/ItemDB.h"

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Profile `slot` with a custom character based on `character` and the
    // same level in the three styles.
    static void MakeProfile(int32_t slot, eCharacter character, int32_t level);
    // A show of `players` humans (profile slots 0, 1, ...) and `remotes`
    // remotes whose challenges have the given types, in improvised mode.
    static tStarShow MakeShow(int32_t players, int32_t remotes,
                              std::initializer_list<int32_t> types);

    std::unique_ptr<ItemDB> mDb;
};
