// The demo disc's groovy moves, as the dance code turns them into clips: every
// groovy's dance and flourish clip for Kit and for a male dancer, and the
// instructor's clip, is a clip of that kind, never a neighbouring end pose,
// idle or wait, and no two groovies a player can dance (those with a
// classifier label) share a dance clip; the further demo moves without one
// share the clips left.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "characters/anim/AIAnimEventMap.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnim.h"
#include "dance/moves/GroovyMove.h"
#include "gamedata/itemdb/ItemDB.h"

namespace {

std::string ReadItemFile(const char* discPath) {
    std::ifstream file(std::string(ENCORE_SOURCE_DIR) + "/content/" + discPath, std::ios::binary);
    EXPECT_TRUE(file.good()) << discPath;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The demo disc's item database, installed as the game's for the fixture.
class DemoGroovyClips : public ::testing::Test {
protected:
    void SetUp() override {
        ItemDB::tItemFileText files[ItemDB::kNumItemFiles];
        for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
            mTexts[i] = ReadItemFile(ItemDB::sItemFileNames[i]);
            files[i] = {mTexts[i].data(), static_cast<int>(mTexts[i].size())};
        }
        mDb = std::make_unique<ItemDB>(files);
        mPrevious = ItemDB::spInstance;
        ItemDB::spInstance = mDb.get();
        mMap.initMaps();
    }
    void TearDown() override { ItemDB::spInstance = mPrevious; }

    // The name of the clip a character plays for a groovy's animation.
    std::string ClipName(const GroovyMove& move, GroovyAnimType type, bool male,
                         eCharacter character) const {
        tAIAnimID anim = kAIAnimNone;
        move.GetAnimInfo(type, male, nullptr, &anim);
        const uint32_t filter = static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(character));
        const uint32_t gad = mMap.mapAIDToGAD(anim, filter);
        if (gad >= static_cast<uint32_t>(cGameAnimMap::kGameAnimCount)) {
            return "(no clip for " + std::to_string(anim) + ")";
        }
        return cGameAnimMap::GameAnimNames[gad];
    }

    std::string mTexts[ItemDB::kNumItemFiles];
    std::unique_ptr<ItemDB> mDb;
    ItemDB* mPrevious = nullptr;
    cAIAnimEventMap mMap;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST_F(DemoGroovyClips, EveryGroovyPlaysClipsOfItsOwnKind) {
    ASSERT_GT(mDb->GetNumGroovies(), 0);
    struct Role {
        const char* who;
        GroovyAnimType type;
        bool male;
        eCharacter character;
        const char* prefix;
    };
    const Role roles[] = {
        {"Kit dances", kGroovyAnimDance, false, kCharacterKit, "GIRL_GROOVY_"},
        {"Kit flourishes", kGroovyAnimFlourish, false, kCharacterKit, "GIRL_FLOU_"},
        {"Cody dances", kGroovyAnimDance, true, kCharacterCody, "GUY_GROOVY_"},
        {"Cody flourishes", kGroovyAnimFlourish, true, kCharacterCody, "GUY_FLOU_"},
        {"the instructor dances", kGroovyAnimInstructor, false, kCharacterTGirl,
         "TGIRL_TRAIN_GROOVY_"},
    };
    std::set<int> danceable;
    for (int i = 0; i < mDb->GetNumSvmMoves(); ++i) {
        danceable.insert(mDb->GetSvmMove(i)->mGroovyId);
    }
    ASSERT_FALSE(danceable.empty());
    std::set<std::string> kitDances;
    for (int i = 0; i < mDb->GetNumGroovies(); ++i) {
        const GroovyMove move(i);
        ASSERT_TRUE(move.IsValid()) << i;
        for (const Role& role : roles) {
            const std::string clip = ClipName(move, role.type, role.male, role.character);
            EXPECT_TRUE(StartsWith(clip, role.prefix))
                << "groovy " << i << ": " << role.who << " " << clip;
        }
        if (danceable.count(i) != 0) {
            EXPECT_TRUE(
                kitDances.insert(ClipName(move, kGroovyAnimDance, false, kCharacterKit)).second)
                << "groovy " << i << " repeats another groovy's clip";
        }
    }
}

}  // namespace
