// The demo disc's item files: they load through the game's reader and hold a
// self-consistent set of items.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "gamedata/itemdb/ItemDB.h"
#include "item_files.h"

namespace {

std::string ReadContentFile(const std::string& discPath) {
    std::ifstream file(std::string(ENCORE_CONTENT_DIR) + "/" + discPath, std::ios::binary);
    EXPECT_TRUE(file.good()) << discPath;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::unique_ptr<ItemDB> LoadDemoDisc() {
    itemdbtest::ItemFiles files;
    for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
        files.Set(static_cast<itemdbtest::eItemFile>(i),
                  ReadContentFile(ItemDB::sItemFileNames[i]));
    }
    return files.Load();
}

TEST(ItemDBDemoDisc, EveryKindLoads) {
    const auto db = LoadDemoDisc();
    EXPECT_EQ(db->GetNumTextures(), 6);
    EXPECT_EQ(db->GetNumStages(), 3);
    EXPECT_EQ(db->GetNumSongs(), 4);
    EXPECT_EQ(db->GetNumSequences(), 6);
    EXPECT_EQ(db->GetNumDisplacements(), 2);
    EXPECT_EQ(db->GetNumGroovies(), 29);
    EXPECT_EQ(db->GetNumSvmMoves(), 10);
}

TEST(ItemDBDemoDisc, RecordsAreConsistent) {
    const auto db = LoadDemoDisc();

    // The dressing room offers a part's items as its styles: each item is
    // one texture of the mesh the preset outfits dress (1), and every part
    // the dancers offered (Kit and Cody) have items for has two of them.
    std::map<std::pair<int, int>, std::set<int>> variations;
    for (int i = 0; i < db->GetNumTextures(); ++i) {
        const ItemDB::Texture& texture = *db->GetTexture(i);
        EXPECT_EQ(texture.mGId, i);
        EXPECT_GE(texture.mCharacter, 0);
        EXPECT_LE(texture.mCharacter, 10);
        EXPECT_GE(texture.mBodyPart, 0);
        EXPECT_LE(texture.mBodyPart, 3);
        EXPECT_EQ(texture.mMesh, 1) << "item " << i;
        const bool added =
            variations[{texture.mCharacter, texture.mBodyPart}].insert(texture.mVariation).second;
        EXPECT_TRUE(added) << "item " << i << " repeats its part's texture";
    }
    for (const int character : {0, 4}) {
        int parts = 0;
        for (const auto& [key, set] : variations) {
            if (key.first == character) {
                ++parts;
                EXPECT_EQ(set.size(), 2u) << "character " << character << " part " << key.second;
            }
        }
        EXPECT_GT(parts, 0) << "character " << character;
    }

    std::set<int> songIds;
    std::set<int> songStyles;
    for (int i = 0; i < db->GetNumSongs(); ++i) {
        const ItemDB::Song& song = *db->GetSongAtIndex(i);
        EXPECT_TRUE(songIds.insert(song.mGId).second) << "song ids are unique";
        EXPECT_EQ(db->GetSongWithId(song.mGId), &song);
        EXPECT_GT(song.mPreviewStartTime, 0.0f);
        EXPECT_EQ(song.mSku, 0);
        songStyles.insert(song.mDanceStyle);
        // Every song's level and style has a sequence to dance.
        const ItemDB::Sequence* sequence =
            db->GetSequence(song.mLevel, static_cast<DanceStyle>(song.mDanceStyle));
        EXPECT_GE(sequence->mGId, 0) << "song " << song.mGId;
    }

    for (int i = 0; i < db->GetNumSequences(); ++i) {
        const ItemDB::Sequence& sequence = *db->GetSequence(i);
        EXPECT_EQ(sequence.mGId, i) << "a sequence's G_ID is its index";
        const int swings = sequence.mMotionCount[0];
        EXPECT_GT(swings, 0);
        for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
            // Any set may be chosen, and users read set 0's count for all.
            EXPECT_EQ(sequence.mMotionCount[set], swings) << i << "/" << set;
            for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
                const int swing = sequence.mSwings[set][slot];
                if (slot < swings) {
                    EXPECT_GE(swing, 0);
                    EXPECT_LE(swing, 5);
                } else {
                    EXPECT_EQ(swing, -1);
                }
            }
        }
    }

    std::set<int> groovyStyles;
    for (int i = 0; i < db->GetNumGroovies(); ++i) {
        const ItemDB::Groovy& groovy = *db->GetGroovy(i);
        EXPECT_EQ(groovy.mGId, i) << "a groovy move's G_ID is its index";
        EXPECT_GT(groovy.mBeatCount, 0);
        groovyStyles.insert(groovy.mDanceStyle);
    }
    for (int style : songStyles) {
        EXPECT_TRUE(groovyStyles.count(style)) << "groovy moves for style " << style;
    }

    std::set<int> svmIds;
    for (int i = 0; i < db->GetNumSvmMoves(); ++i) {
        const ItemDB::SvmMove& move = *db->GetSvmMove(i);
        EXPECT_TRUE(svmIds.insert(move.mSvmId).second);
        EXPECT_GE(move.mGroovyId, 0);
        EXPECT_LT(move.mGroovyId, db->GetNumGroovies());
    }
}

}  // namespace
