// The game-animation map: the name list's hashes in order, look-up by
// bisection, and binding and unbinding whole banks.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "adf_writer.h"
#include "anim_fixture.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/GameAnimMap.h"
#include "core/hash/HashName.h"

namespace {

// Tests read the map's arrays (m_hash, m_sorted, m_anim) directly. gtest builds a new fixture
// object for each test, so a binding made in one test can't reach the next.
class GameAnimMapTest : public ::testing::Test {
protected:
    void SetUp() override { map.initMap(); }
    cGameAnimMap map;
};

TEST_F(GameAnimMapTest, NamesAreHashedSortedAndUnbound) {
    EXPECT_EQ(cGameAnimMap::TheGameAnimMap, &map);
    // A GAD is a position in this list, so these spot checks from start to end catch an entry
    // added or removed between them, which would shift every later GAD.
    EXPECT_STREQ(cGameAnimMap::GameAnimNames[0], "CS_LUCIAN_IDLE_GENERIC");
    EXPECT_STREQ(cGameAnimMap::GameAnimNames[99], "GIRL_GROOVY_24");
    EXPECT_STREQ(cGameAnimMap::GameAnimNames[244], "TGIRL_TRAIN_GROOVY_1");
    EXPECT_STREQ(cGameAnimMap::GameAnimNames[450], "GUY_OUTRO_SLIDE7_GUY_IDLE");
    std::set<std::string> distinct(std::begin(cGameAnimMap::GameAnimNames),
                                   std::end(cGameAnimMap::GameAnimNames));
    EXPECT_EQ(distinct.size(), 451u);
    // A sorted copy of m_sorted must read 0, 1, 2 and so on, which proves it holds each GAD once.
    // The check is an ASSERT because the next loop uses those entries as indices into m_hash.
    std::vector<uint32_t> gads(map.m_sorted, map.m_sorted + cGameAnimMap::kGameAnimCount);
    std::sort(gads.begin(), gads.end());
    for (uint32_t i = 0; i < gads.size(); ++i) {
        ASSERT_EQ(gads[i], i);
    }
    for (int i = 0; i < cGameAnimMap::kGameAnimCount; ++i) {
        EXPECT_EQ(map.m_hash[i], GetHashValue32(cGameAnimMap::GameAnimNames[i]));
        EXPECT_EQ(map.m_anim[i], kAnimIDInvalid);
        if (i > 0) {
            EXPECT_LE(map.m_hash[map.m_sorted[i - 1]], map.m_hash[map.m_sorted[i]]);
        }
    }
}

TEST_F(GameAnimMapTest, LookupFindsEveryNameAndRefusesHashesBetween) {
    const uint32_t smallest = map.m_hash[map.m_sorted[0]];
    const uint32_t largest = map.m_hash[map.m_sorted[cGameAnimMap::kGameAnimCount - 1]];
    EXPECT_EQ(map.lookupGAD(smallest), static_cast<int>(map.m_sorted[0]));
    EXPECT_EQ(map.lookupGAD(largest),
              static_cast<int>(map.m_sorted[cGameAnimMap::kGameAnimCount - 1]));
    for (int gad = 0; gad < cGameAnimMap::kGameAnimCount; ++gad) {
        ASSERT_EQ(map.lookupGAD(map.m_hash[gad]), gad) << cGameAnimMap::GameAnimNames[gad];
    }
    // Between two neighbours (they are never adjacent integers in this list).
    for (int i = 1; i < cGameAnimMap::kGameAnimCount; ++i) {
        const uint32_t low = map.m_hash[map.m_sorted[i - 1]];
        const uint32_t high = map.m_hash[map.m_sorted[i]];
        // The hashes ascend, so the unsigned difference can't wrap. With low 100 and high 105, 101
        // is looked up and belongs to no name; one such gap is enough.
        if (high - low > 1) {
            EXPECT_EQ(map.lookupGAD(low + 1), -1);
            break;
        }
    }
    // Without the guards here and below, 0 - 1 would wrap to 0xFFFFFFFF and 0xFFFFFFFF + 1 to 0,
    // which are not neighbours of the hash being tested.
    if (smallest > 0) {
        EXPECT_EQ(map.lookupGAD(smallest - 1), -1);
    }
    if (largest < 0xFFFFFFFFu) {
        EXPECT_EQ(map.lookupGAD(largest + 1), -1);
    }
}

TEST_F(GameAnimMapTest, BindingABankThenPurgingItRestoresEveryName) {
    // Three named clips and one whose name the list does not have.
    adfgen::Bank bank;
    const int channels[4] = {1, 1, 1, 1};
    for (const char* name :
         {"GIRL_FLOU_3", "TGIRL_TRAIN_IDLE", "NOT_A_GAME_ANIM", "CS_INTRO_SLIDE9"}) {
        bank.clips.push_back(animfixture::SkeletonClip(GetHashValue32(name), 1, channels, 4, 4, 1));
    }
    std::vector<uint8_t> image = animfixture::BankBytes(bank);
    cAdfDataSource source;
    ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
    // Binds one name to bank 0, clip 5 beforehand, so that addSource has an existing binding to
    // replace.
    map.setMap(GetHashValue32("TGIRL_TRAIN_IDLE"), MakeAnimID(0, 5));
    map.addSource(2, &source);
    EXPECT_EQ(map.m_anim[102], MakeAnimID(2, 0));
    EXPECT_EQ(map.m_anim[243], MakeAnimID(2, 1));  // the later bank wins
    // The unknown name still takes clip position 2 in the bank, so CS_INTRO_SLIDE9 is clip 3.
    EXPECT_EQ(map.m_anim[19], MakeAnimID(2, 3));
    int bound = 0;
    for (tAnimID anim : map.m_anim) {
        bound += anim != kAnimIDInvalid ? 1 : 0;
    }
    EXPECT_EQ(bound, 3);
    // GAD 243 also ends up invalid: removing the bank does not bring back the (0, 5) binding it
    // replaced.
    map.remSource(&source);
    for (tAnimID anim : map.m_anim) {
        EXPECT_EQ(anim, kAnimIDInvalid);
    }
    // An empty (refused) bank binds nothing.
    cAdfDataSource empty;
    map.addSource(3, &empty);
    for (tAnimID anim : map.m_anim) {
        EXPECT_EQ(anim, kAnimIDInvalid);
    }
}

}  // namespace
