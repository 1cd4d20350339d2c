#include "gamedata/itemdb/ItemDB.h"

#include "core/hash/Random.h"
#include "core/memory/MemorySystem.h"
#include "gamedata/itemdb/ItemDBParseXML.h"

namespace {

// The engine's allocation flag for the second arena.
constexpr int kMem2Flags = 0x4000;

// What GetSequence(level, style) gives when nothing matches: a readable
// record whose G_ID fails every user's index test.
ItemDB::Sequence MakeNoSequence() {
    ItemDB::Sequence none{};
    none.mGId = -1;
    none.mDanceStyle = static_cast<DanceStyle>(-1);
    none.mLevel = -1;
    for (auto& moveSet : none.mSwings) {
        for (SwingId& swing : moveSet) {
            swing = static_cast<SwingId>(-1);
        }
    }
    return none;
}

const ItemDB::Sequence kNoSequence = MakeNoSequence();

template <typename Record, int Capacity>
void Append(Record (&records)[Capacity], int32_t& count, const Record& record) {
    if (count < Capacity) {
        records[count++] = record;
    }
}

}  // namespace

ItemDB* ItemDB::spInstance = nullptr;

const char* const ItemDB::sItemFileNames[kNumItemFiles] = {
    "data/itemdb/Textures.xml",        "data/itemdb/Stages.xml",
    "data/itemdb/Songs.xml",           "data/itemdb/Sequences.xml",
    "data/itemdb/SequenceMotions.xml", "data/itemdb/DisplacementMoves.xml",
    "data/itemdb/GroovyMoves.xml",     "data/itemdb/SvmMoves.xml",
};

ItemDB* ItemDB::Create() {
    spInstance = new (kMem2Flags) ItemDB();
    return spInstance;
}

void ItemDB::ClearCounts() {
    mNumTextures = 0;
    mNumStages = 0;
    mNumSongs = 0;
    mNumSequences = 0;
    mNumDisplacements = 0;
    mNumGroovies = 0;
    mNumSvmMoves = 0;
}

ItemDB::ItemDB() {
    ClearCounts();
    ItemDBParseXML reader(this);
    for (const char* fileName : sItemFileNames) {
        reader.ParseXmlFile(fileName);
    }
}

ItemDB::ItemDB(const tItemFileText (&files)[kNumItemFiles]) {
    ClearCounts();
    ItemDBParseXML reader(this);
    for (int i = 0; i < kNumItemFiles; ++i) {
        reader.ParseXmlBuffer(sItemFileNames[i], files[i].mBytes, files[i].mSize);
    }
}

void ItemDB::AddTexture(const Texture& texture) {
    Append(mTextures, mNumTextures, texture);
}

void ItemDB::AddStage(const Stage& stage) {
    Append(mStages, mNumStages, stage);
}

void ItemDB::AddSong(const Song& song) {
    // SKU 1 marks songs of another edition of the game.
    if (song.mSku == 1) {
        return;
    }
    Append(mSongs, mNumSongs, song);
}

void ItemDB::AddSequence(const Sequence& sequence) {
    Append(mSequences, mNumSequences, sequence);
}

void ItemDB::AddDisplacement(const Displacement& displacement) {
    Append(mDisplacements, mNumDisplacements, displacement);
}

void ItemDB::AddGroovy(const Groovy& groovy) {
    Append(mGroovies, mNumGroovies, groovy);
}

void ItemDB::AddSvmMove(const SvmMove& svmMove) {
    Append(mSvmMoves, mNumSvmMoves, svmMove);
}

void ItemDB::AddSequenceMotion(int sequenceIndex, int moveSet, int moveIndex, SwingId swing) {
    // The item files come from outside: a motion that would land outside its
    // sequence record is dropped like one for a full move set.
    if (sequenceIndex < 0 || sequenceIndex >= mNumSequences || moveSet < 0 ||
        moveSet >= kNumMoveSets || moveIndex < 0 || moveIndex >= kNumMoveSlots) {
        return;
    }
    Sequence& sequence = mSequences[sequenceIndex];
    if (sequence.mMotionCount[moveSet] >= kMaxMotionsPerSet) {
        return;
    }
    // The slot is the one the data names; the count counts motions.
    sequence.mSwings[moveSet][moveIndex] = swing;
    ++sequence.mMotionCount[moveSet];
}

const ItemDB::Song* ItemDB::GetSongWithId(int id) const {
    for (int i = 0; i < mNumSongs; ++i) {
        if (mSongs[i].mGId == id) {
            return &mSongs[i];
        }
    }
    return nullptr;
}

const ItemDB::Sequence* ItemDB::GetSequence(int level, DanceStyle style) const {
    for (int i = 0; i < mNumSequences; ++i) {
        if (mSequences[i].mLevel == level && mSequences[i].mDanceStyle == style) {
            return &mSequences[i];
        }
    }
    return &kNoSequence;
}

void ItemDB::PickRandomSequenceMoveSetIndex(eDancer dancer, int sequenceIndex) {
    if (dancer < 0 || dancer >= kNumDancers || sequenceIndex < 0 ||
        sequenceIndex >= mNumSequences) {
        return;
    }
    mSequences[sequenceIndex].mChosenMoveSet[dancer] = static_cast<int32_t>(VKrand() % 5);
}
