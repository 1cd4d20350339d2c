#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/hash/Random.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/itemdb/ItemDBParseXML.h"
#include "item_files.h"

namespace {

using itemdbtest::Field;
using itemdbtest::ItemFiles;
using itemdbtest::Record;

std::string Repeat(int count, const std::function<std::string(int)>& make) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += make(i);
    }
    return text;
}

std::string SequenceRecord(int id, int level, int style) {
    return Record("EXPORTSEQUENCES",
                  Field("G_ID", id) + Field("LEVEL", level) + Field("DANCESTYLE", style));
}

std::string Motion(int sequence, int moveSet, int moveIndex, int swing) {
    return Record("EXPORTSEQUENCEMOTIONS",
                  Field("G_ID", sequence) + Field("MOVESETINDEX", moveSet) +
                      Field("MOVEINDEX", moveIndex) + Field("MOTION", swing));
}

TEST(ItemDB, TagTable) {
    ItemDB* unused = nullptr;
    ItemDBParseXML reader(unused);
    EXPECT_EQ(ItemDBParseXML::kNumTags, 50);
    for (int i = 0; i < ItemDBParseXML::kNumTags; ++i) {
        const tXMLTagInfo* info = reader.GetTagInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mBlockId, i);
        EXPECT_EQ(info->mFlag, i <= ItemDBParseXML::kTagHeader ? 0 : 1) << info->mName;
        EXPECT_EQ(reader.GetTagNameEnum(info->mName), i) << info->mName;
    }
    EXPECT_EQ(reader.GetTagInfo(50), nullptr);
    EXPECT_EQ(reader.GetTagInfo(-1), nullptr);
    EXPECT_STREQ(reader.GetTagInfo(ItemDBParseXML::kTagPreviewStartTime)->mName,
                 "PREVIEWSTARTTIME");
    EXPECT_STREQ(reader.GetTagInfo(ItemDBParseXML::kTagCheat)->mName, "CHEAT");
    EXPECT_EQ(reader.GetTagNameEnum("exportsvmmoves"), ItemDBParseXML::kTagExportSvmMoves);
}

TEST(ItemDB, RecordDefaultsAndFields) {
    const auto db =
        ItemFiles()
            .Set(itemdbtest::kTextures,
                 "<?xml version=\"1.0\"?><TEXTURES>" + Record("EXPORTTEXTURES", "") +
                     Record("EXPORTTEXTURES", Field("G_ID", 4) + Field("CHARACTER", 10) +
                                                  Field("BODYPART", 3) + Field("MESH", 2) +
                                                  Field("VARIATION", 5) + Field("LEVEL", 6) +
                                                  Field("DANCESTYLE", 2)) +
                     "</TEXTURES>")
            .Set(itemdbtest::kSongs,
                 Record("EXPORTSONGS", Field("G_ID", 7)) +
                     Record("EXPORTSONGS", Field("G_ID", 8) + Field("LEVEL", 3) +
                                               Field("DANCESTYLE", 1) + Field("SKU", 0) +
                                               Field("PREVIEWSTARTTIME", "12.5e0") +
                                               Field("TYPE", 2) + Field("CHEAT", 1)))
            .Set(itemdbtest::kStages,
                 Record("EXPORTSTAGES", "") + Record("EXPORTSTAGES", Field("G_ID", 9)))
            .Set(itemdbtest::kDisplacementMoves,
                 Record("EXPORTDISPLACEMENTS", "") +
                     Record("EXPORTDISPLACEMENTS", Field("G_ID", 1) + Field("LEVEL", 2)))
            .Set(
                itemdbtest::kGroovyMoves,
                Record("EXPORTGROOVYMOVES", "") +
                    Record(
                        "EXPORTGROOVYMOVES",
                        Field("G_ID", 1) + Field("HALID", 2) + Field("LEVEL", 3) +
                            Field("CUESOUNDID", 4) + Field("METRONOMETYPE", 5) +
                            Field("DANCESTYLE", 6) + Field("BEATCOUNT", 7) + Field("ANIMID", 8) +
                            Field("GIRLANIMBEATCOUNT", 9) + Field("GIRLFLOURISHANIMBEATCOUNT", 10) +
                            Field("GUYANIMBEATCOUNT", 11) + Field("GUYFLOURISHANIMBEATCOUNT", 12) +
                            Field("TRAINERANIMID", 13) + Field("TRAINERANIMBEATCOUNT", 14)))
            .Set(itemdbtest::kSvmMoves,
                 Record("EXPORTSVMMOVES", "") +
                     Record("EXPORTSVMMOVES", Field("SVMID", 5) + Field("GROOVYID", 1)))
            .Load();

    ASSERT_EQ(db->GetNumTextures(), 2);
    const ItemDB::Texture& empty = *db->GetTexture(0);
    EXPECT_EQ(empty.mGId, 0);
    EXPECT_EQ(empty.mCharacter, 0);
    EXPECT_EQ(empty.mBodyPart, 0);
    EXPECT_EQ(empty.mMesh, 0);
    EXPECT_EQ(empty.mVariation, 0);
    EXPECT_EQ(empty.mLevel, 0);
    EXPECT_EQ(empty.mDanceStyle, 0);
    const ItemDB::Texture& full = *db->GetTexture(1);
    EXPECT_EQ(full.mGId, 4);
    EXPECT_EQ(full.mCharacter, 10);
    EXPECT_EQ(full.mBodyPart, 3);
    EXPECT_EQ(full.mMesh, 2);
    EXPECT_EQ(full.mVariation, 5);
    EXPECT_EQ(full.mLevel, 6);
    EXPECT_EQ(full.mDanceStyle, kDanceStyleTeck);

    ASSERT_EQ(db->GetNumSongs(), 2);
    const ItemDB::Song& onlyId = *db->GetSongAtIndex(0);
    EXPECT_EQ(onlyId.mGId, 7);
    EXPECT_EQ(onlyId.mPreviewStartTime, 0.0f);
    EXPECT_EQ(onlyId.mLevel, -1);
    EXPECT_EQ(onlyId.mDanceStyle, -1);
    EXPECT_EQ(onlyId.mSku, -1);
    EXPECT_EQ(onlyId.mType, -1);
    EXPECT_EQ(onlyId.mCheat, -1);
    const ItemDB::Song& song = *db->GetSongAtIndex(1);
    EXPECT_EQ(song.mGId, 8);
    EXPECT_EQ(song.mLevel, 3);
    EXPECT_EQ(song.mDanceStyle, kDanceStyleHipHop);
    EXPECT_EQ(song.mSku, 0);
    EXPECT_EQ(song.mPreviewStartTime, 12.5f);
    EXPECT_EQ(song.mType, 2);
    EXPECT_EQ(song.mCheat, 1);

    EXPECT_EQ(db->GetNumStages(), 2);
    EXPECT_EQ(db->GetNumDisplacements(), 2);

    ASSERT_EQ(db->GetNumGroovies(), 2);
    EXPECT_EQ(db->GetGroovy(0)->mGId, -1);
    EXPECT_EQ(db->GetGroovy(0)->mTrainerAnimBeatCount, -1);
    const ItemDB::Groovy& groovy = *db->GetGroovy(1);
    const int32_t values[] = {groovy.mGId,
                              groovy.mHalId,
                              groovy.mLevel,
                              groovy.mCueSoundId,
                              groovy.mMetronomeType,
                              groovy.mDanceStyle,
                              groovy.mBeatCount,
                              groovy.mAnimId,
                              groovy.mGirlAnimBeatCount,
                              groovy.mGirlFlourishAnimBeatCount,
                              groovy.mGuyAnimBeatCount,
                              groovy.mGuyFlourishAnimBeatCount,
                              groovy.mTrainerAnimId,
                              groovy.mTrainerAnimBeatCount};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(values[i], i + 1) << "groovy field " << i;
    }

    ASSERT_EQ(db->GetNumSvmMoves(), 2);
    EXPECT_EQ(db->GetSvmMove(0)->mSvmId, -1);
    EXPECT_EQ(db->GetSvmMove(0)->mGroovyId, -1);
    EXPECT_EQ(db->GetSvmMove(1)->mSvmId, 5);
    EXPECT_EQ(db->GetSvmMove(1)->mGroovyId, 1);
}

TEST(ItemDB, TablesDropRecordsBeyondTheirCapacity) {
    struct Case {
        itemdbtest::eItemFile file;
        const char* recordTag;
        const char* idTag;
        int capacity;
        std::function<int(const ItemDB&)> count;
        std::function<int(const ItemDB&)> lastId;
    };
    const Case cases[] = {
        {itemdbtest::kTextures, "EXPORTTEXTURES", "G_ID", ItemDB::kMaxTextures,
         [](const ItemDB& db) { return db.GetNumTextures(); },
         [](const ItemDB& db) { return db.GetTexture(db.GetNumTextures() - 1)->mGId; }},
        {itemdbtest::kStages, "EXPORTSTAGES", "G_ID", ItemDB::kMaxStages,
         [](const ItemDB& db) { return db.GetNumStages(); }, nullptr},
        {itemdbtest::kSongs, "EXPORTSONGS", "G_ID", ItemDB::kMaxSongs,
         [](const ItemDB& db) { return db.GetNumSongs(); },
         [](const ItemDB& db) { return db.GetSongAtIndex(db.GetNumSongs() - 1)->mGId; }},
        {itemdbtest::kSequences, "EXPORTSEQUENCES", "G_ID", ItemDB::kMaxSequences,
         [](const ItemDB& db) { return db.GetNumSequences(); },
         [](const ItemDB& db) { return db.GetSequence(db.GetNumSequences() - 1)->mGId; }},
        {itemdbtest::kDisplacementMoves, "EXPORTDISPLACEMENTS", "G_ID", ItemDB::kMaxDisplacements,
         [](const ItemDB& db) { return db.GetNumDisplacements(); }, nullptr},
        {itemdbtest::kGroovyMoves, "EXPORTGROOVYMOVES", "G_ID", ItemDB::kMaxGroovies,
         [](const ItemDB& db) { return db.GetNumGroovies(); },
         [](const ItemDB& db) { return db.GetGroovy(db.GetNumGroovies() - 1)->mGId; }},
        {itemdbtest::kSvmMoves, "EXPORTSVMMOVES", "SVMID", ItemDB::kMaxSvmMoves,
         [](const ItemDB& db) { return db.GetNumSvmMoves(); },
         [](const ItemDB& db) { return db.GetSvmMove(db.GetNumSvmMoves() - 1)->mSvmId; }},
    };
    EXPECT_EQ(ItemDB::kMaxTextures, 540);
    EXPECT_EQ(ItemDB::kMaxSongs, 72);
    for (const Case& item : cases) {
        const std::string text = Repeat(
            item.capacity + 2, [&](int i) { return Record(item.recordTag, Field(item.idTag, i)); });
        const auto db = ItemFiles().Set(item.file, text).Load();
        EXPECT_EQ(item.count(*db), item.capacity) << item.recordTag;
        if (item.lastId) {
            EXPECT_EQ(item.lastId(*db), item.capacity - 1) << item.recordTag;
        }
    }
}

TEST(ItemDB, SongsOfSku1AreNotStored) {
    const auto db =
        ItemFiles()
            .Set(itemdbtest::kSongs, Record("EXPORTSONGS", Field("G_ID", 1) + Field("SKU", 1)) +
                                         Record("EXPORTSONGS", Field("G_ID", 2) + Field("SKU", 0)) +
                                         Record("EXPORTSONGS", Field("G_ID", 3)) +
                                         Record("EXPORTSONGS", Field("G_ID", 4) + Field("SKU", 2)))
            .Load();
    ASSERT_EQ(db->GetNumSongs(), 3);
    EXPECT_EQ(db->GetSongAtIndex(0)->mGId, 2);
    EXPECT_EQ(db->GetSongAtIndex(1)->mGId, 3);
    EXPECT_EQ(db->GetSongAtIndex(2)->mGId, 4);
    EXPECT_EQ(db->GetSongWithId(1), nullptr);

    // 80 songs of which the odd ones are SKU 1: the 72 kept are all even ones.
    const auto many =
        ItemFiles()
            .Set(itemdbtest::kSongs,
                 Repeat(160,
                        [](int i) {
                            return Record("EXPORTSONGS", Field("G_ID", i) + Field("SKU", i % 2));
                        }))
            .Load();
    ASSERT_EQ(many->GetNumSongs(), 72);
    EXPECT_EQ(many->GetSongAtIndex(71)->mGId, 142);
}

TEST(ItemDB, RecordsWithNumbersBeyondTheirFieldsAreSkipped) {
    struct Case {
        const char* what;
        std::string fields;
        bool kept;
    };
    const Case cases[] = {
        {"the largest integer", "<G_ID>7</G_ID><SKU>2147483647</SKU>", true},
        {"the smallest integer", "<G_ID>7</G_ID><SKU>-2147483648</SKU>", true},
        {"one past the largest", "<G_ID>7</G_ID><SKU>2147483648</SKU>", false},
        {"one below the smallest", "<G_ID>7</G_ID><SKU>-2147483649</SKU>", false},
        {"twenty digits", "<G_ID>99999999999999999999</G_ID>", false},
        {"a style past 32 bits", "<G_ID>7</G_ID><DANCESTYLE>4294967296</DANCESTYLE>", false},
        {"a time past single precision", "<G_ID>7</G_ID><PREVIEWSTARTTIME>1e39</PREVIEWSTARTTIME>",
         false},
        {"a fraction", "<G_ID>7</G_ID><PREVIEWSTARTTIME>12.25</PREVIEWSTARTTIME>", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        testing::internal::CaptureStderr();
        // The bad record sits between two good ones, which are both kept.
        const auto db = ItemFiles()
                            .Set(itemdbtest::kSongs, Record("EXPORTSONGS", Field("G_ID", 1)) +
                                                         Record("EXPORTSONGS", test.fields) +
                                                         Record("EXPORTSONGS", Field("G_ID", 2)))
                            .Load();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(db->GetNumSongs(), test.kept ? 3 : 2);
        EXPECT_EQ(db->GetSongAtIndex(0)->mGId, 1);
        EXPECT_EQ(db->GetSongAtIndex(test.kept ? 2 : 1)->mGId, 2);
        EXPECT_EQ(said.find("itemdb: a song record is skipped: its ") != std::string::npos,
                  !test.kept)
            << said;
    }
}

TEST(ItemDB, LookUps) {
    const auto db =
        ItemFiles()
            .Set(itemdbtest::kSongs,
                 Record("EXPORTSONGS", Field("G_ID", 5) + Field("LEVEL", 1)) +
                     Record("EXPORTSONGS", Field("G_ID", 6)) +
                     Record("EXPORTSONGS", Field("G_ID", 5) + Field("LEVEL", 2)))
            .Set(itemdbtest::kSequences, SequenceRecord(0, 1, 0) + SequenceRecord(1, 2, 1) +
                                             SequenceRecord(2, 2, 1) + SequenceRecord(3, 2, 0))
            .Load();

    const ItemDB::Song* first = db->GetSongWithId(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, db->GetSongAtIndex(0));
    EXPECT_EQ(first->mLevel, 1);
    EXPECT_EQ(db->GetSongWithId(6), db->GetSongAtIndex(1));
    EXPECT_EQ(db->GetSongWithId(7), nullptr);
    EXPECT_EQ(db->GetSongWithId(-1), nullptr);

    EXPECT_EQ(db->GetSequence(2, kDanceStyleHipHop), db->GetSequence(1));
    EXPECT_EQ(db->GetSequence(2, kDanceStylePop), db->GetSequence(3));
    EXPECT_EQ(db->GetSequence(1, kDanceStylePop), db->GetSequence(0));
    for (const auto& [level, style] :
         {std::pair{3, kDanceStylePop}, std::pair{1, kDanceStyleTeck}}) {
        const ItemDB::Sequence* none = db->GetSequence(level, style);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->mGId, -1) << "an absent sequence fails every index test";
        EXPECT_EQ(none->mMotionCount[0], 0);
        EXPECT_EQ(none->mSwings[0][0], -1);
    }
}

TEST(ItemDB, SequenceMotionsFillTheNamedSlot) {
    std::string motions = Motion(0, 2, 3, 4);
    // Six motions for set 0 of sequence 1: the sixth is dropped although
    // its slot is free.
    for (int i = 0; i < 6; ++i) {
        motions += Motion(1, 0, i, i % 6);
    }
    // Motions for sequences that are not stored, and motions outside the
    // record: none may change anything.
    motions += Motion(2, 0, 0, 1) + Motion(99, 0, 0, 1) + Motion(-1, 0, 0, 1);
    motions += Motion(0, -1, 0, 1) + Motion(0, 5, 0, 1) + Motion(0, 0, -1, 1) +
               Motion(0, 0, 16, 1) + Motion(0, 2147483647, 0, 1);
    // A motion record without fields names sequence -1.
    motions += Record("EXPORTSEQUENCEMOTIONS", "");

    const auto db =
        ItemFiles()
            .Set(itemdbtest::kSequences, SequenceRecord(0, 1, 0) + SequenceRecord(1, 1, 1))
            .Set(itemdbtest::kSequenceMotions, motions)
            .Load();
    ASSERT_EQ(db->GetNumSequences(), 2);

    const ItemDB::Sequence& first = *db->GetSequence(0);
    for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
        EXPECT_EQ(first.mMotionCount[set], set == 2 ? 1 : 0) << set;
        for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
            EXPECT_EQ(first.mSwings[set][slot], set == 2 && slot == 3 ? 4 : -1)
                << set << "," << slot;
        }
    }
    EXPECT_EQ(first.mChosenMoveSet[0], 0);
    EXPECT_EQ(first.mChosenMoveSet[1], 0);

    const ItemDB::Sequence& second = *db->GetSequence(1);
    EXPECT_EQ(second.mMotionCount[0], 5);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(second.mSwings[0][slot], slot);
    }
    EXPECT_EQ(second.mSwings[0][5], -1);
    EXPECT_EQ(second.mGId, 1);
    EXPECT_EQ(second.mLevel, 1);
    EXPECT_EQ(second.mDanceStyle, kDanceStyleHipHop);
}

TEST(ItemDB, TagsAndStructureOfTheFiles) {
    struct Case {
        const char* name;
        std::string songs;
        int count;
        int id;
        int level;
    };
    const Case cases[] = {
        {"lower-case tags", "<exportsongs><g_id>5</g_id><Level>2</Level></exportsongs>", 1, 5, 2},
        {"two tokens keep the second",
         Record("EXPORTSONGS", Field("G_ID", 5) + Field("LEVEL", "1 2")), 1, 5, 2},
        {"a field given twice keeps the last",
         Record("EXPORTSONGS", Field("LEVEL", 3) + Field("G_ID", 5) + Field("LEVEL", 4)), 1, 5, 4},
        {"name, price and unknown tags change nothing",
         Record("EXPORTSONGS", Field("G_ID", 5) + Field("NAME", "9") + Field("PRICE", 9) +
                                   Field("BOGUS", 9) + Field("MESH", 9) + Field("LEVEL", 1)),
         1, 5, 1},
        {"fields outside a record are passed over",
         Field("G_ID", 9) + Field("LEVEL", 9) +
             Record("EXPORTSONGS", Field("G_ID", 5) + Field("LEVEL", 1)),
         1, 5, 1},
        {"records inside an unknown enclosing element",
         "<?xml version=\"1.0\"?>\n<SONGS>\n  # a comment line\n" +
             Record("EXPORTSONGS", Field("G_ID", 5) + Field("LEVEL", 1)) + "</SONGS>",
         1, 5, 1},
        // Above an element the table does not know, the record's end tag
        // does not end the record (it only pops the unknown element).
        {"end tag above an unknown element",
         "<EXPORTSONGS><G_ID>5</G_ID><X></EXPORTSONGS><LEVEL>1</LEVEL></EXPORTSONGS>", 1, 5, 1},
        // HEADER ends the open record at its end tag; the fields after it
        // are lost.
        {"header inside a record stores it at once",
         "<EXPORTSONGS><G_ID>5</G_ID><LEVEL>1</LEVEL><HEADER></HEADER><LEVEL>8</LEVEL></"
         "EXPORTSONGS>",
         1, 5, 1},
        {"a record never closed is not stored", "<EXPORTSONGS><G_ID>5</G_ID>", 0, 0, 0},
        {"a numeric entity in a value",
         Record("EXPORTSONGS", Field("G_ID", "&#53;") + Field("LEVEL", 1)), 1, 5, 1},
        {"a value that is no number is 0",
         Record("EXPORTSONGS", Field("G_ID", "five") + Field("LEVEL", 1)), 1, 0, 1},
    };
    for (const Case& item : cases) {
        const auto db = ItemFiles().Set(itemdbtest::kSongs, item.songs).Load();
        ASSERT_EQ(db->GetNumSongs(), item.count) << item.name;
        if (item.count > 0) {
            EXPECT_EQ(db->GetSongAtIndex(0)->mGId, item.id) << item.name;
            EXPECT_EQ(db->GetSongAtIndex(0)->mLevel, item.level) << item.name;
        }
    }
}

TEST(ItemDB, FieldsStoreOnlyIntoTheirRecordKinds) {
    const auto db =
        ItemFiles()
            .Set(itemdbtest::kSvmMoves,
                 Record("EXPORTSVMMOVES", Field("G_ID", 3) + Field("SVMID", 1) + Field("LEVEL", 5)))
            .Set(itemdbtest::kTextures,
                 Record("EXPORTTEXTURES", Field("G_ID", 1) + Field("SKU", 5) + Field("SVMID", 5)))
            .Load();
    ASSERT_EQ(db->GetNumSvmMoves(), 1);
    EXPECT_EQ(db->GetSvmMove(0)->mSvmId, 1);
    EXPECT_EQ(db->GetSvmMove(0)->mGroovyId, -1);
    ASSERT_EQ(db->GetNumTextures(), 1);
    const ItemDB::Texture& texture = *db->GetTexture(0);
    EXPECT_EQ(texture.mGId, 1);
    EXPECT_EQ(texture.mCharacter + texture.mBodyPart + texture.mMesh + texture.mVariation +
                  texture.mLevel + texture.mDanceStyle,
              0);
}

TEST(ItemDB, FilesAreReadInOrderByOneReader) {
    // A missing file leaves its kind empty; the others are still read.
    const auto missing =
        ItemFiles()
            .Set(itemdbtest::kSongs, Record("EXPORTSONGS", Field("G_ID", 1)))
            .Set(itemdbtest::kSvmMoves, Record("EXPORTSVMMOVES", Field("SVMID", 1)))
            .Load();
    EXPECT_EQ(missing->GetNumTextures(), 0);
    EXPECT_EQ(missing->GetNumSongs(), 1);
    EXPECT_EQ(missing->GetNumSvmMoves(), 1);

    // A record left open at the end of one file takes the next file's data
    // until an end tag closes it.
    const auto carried = ItemFiles()
                             .Set(itemdbtest::kTextures, "<EXPORTTEXTURES><G_ID>3</G_ID>")
                             .Set(itemdbtest::kStages, "<LEVEL>4</LEVEL></EXPORTTEXTURES>")
                             .Load();
    ASSERT_EQ(carried->GetNumTextures(), 1);
    EXPECT_EQ(carried->GetTexture(0)->mGId, 3);
    EXPECT_EQ(carried->GetTexture(0)->mLevel, 4);
    EXPECT_EQ(carried->GetNumStages(), 0);

    // Motions read before the sequences file would find no sequence: the
    // motions file comes after it.
    const auto ordered = ItemFiles()
                             .Set(itemdbtest::kSequenceMotions, Motion(0, 0, 0, 3))
                             .Set(itemdbtest::kSequences, SequenceRecord(0, 1, 0))
                             .Load();
    EXPECT_EQ(ordered->GetSequence(0)->mMotionCount[0], 1);
    EXPECT_EQ(ordered->GetSequence(0)->mSwings[0][0], 3);
}

TEST(ItemDB, PickRandomSequenceMoveSetIndexDrawsForOneDancer) {
    auto db = ItemFiles()
                  .Set(itemdbtest::kSequences, SequenceRecord(0, 1, 0) + SequenceRecord(1, 1, 1))
                  .Load();
    VKsrand(1234);
    uint32_t expected[8];
    for (uint32_t& value : expected) {
        value = VKrand() % 5;
    }
    VKsrand(1234);
    for (uint32_t value : expected) {
        db->PickRandomSequenceMoveSetIndex(kDancerSecond, 1);
        EXPECT_EQ(db->GetSequence(1)->mChosenMoveSet[1], static_cast<int32_t>(value));
        EXPECT_EQ(db->GetSequence(1)->mChosenMoveSet[0], 0);
        EXPECT_EQ(db->GetSequence(0)->mChosenMoveSet[1], 0);
    }
    // Indices outside the table change nothing.
    db->PickRandomSequenceMoveSetIndex(kDancerFirst, 2);
    db->PickRandomSequenceMoveSetIndex(static_cast<eDancer>(2), 0);
    EXPECT_EQ(db->GetSequence(0)->mChosenMoveSet[0], 0);
    EXPECT_EQ(db->GetSequence(0)->mChosenMoveSet[1], 0);
}

}  // namespace
