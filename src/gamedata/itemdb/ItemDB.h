#pragma once

// The read-only catalogue of the game's items: outfit textures, stages,
// songs, dance sequences and their motions, displacement moves, groovy moves
// and gesture (SVM) moves. It is built once at start-up from the item files
// and kept for the rest of the run.
//
// Songs are found by G_ID. Sequences, groovy moves and SVM moves are found by
// their index, their position in file order: the dance code makes its move
// values from a record's G_ID and finds the record again by index, so the
// files keep each sequence's and groovy move's G_ID equal to its index.

#include <cstdint>

#include "gamedata/itemdb/DanceTypes.h"

class ItemDBParseXML;

class ItemDB {
public:
    static constexpr int kMaxTextures = 540;
    static constexpr int kMaxStages = 11;
    static constexpr int kMaxSongs = 72;
    static constexpr int kMaxSequences = 90;
    static constexpr int kMaxDisplacements = 4;
    static constexpr int kMaxGroovies = 30;
    static constexpr int kMaxSvmMoves = 60;
    static constexpr int kNumMoveSets = 5;
    static constexpr int kNumMoveSlots = 16;
    // A move set takes at most this many motions, although it has 16 slots.
    static constexpr int kMaxMotionsPerSet = 5;
    static constexpr int kNumDancers = 2;

    struct Texture {
        int32_t mGId;
        int32_t mCharacter;  // eCharacter
        int32_t mBodyPart;   // eBodyPart
        int32_t mMesh;
        int32_t mVariation;
        int32_t mLevel;
        DanceStyle mDanceStyle;
    };

    struct Stage {
        int32_t mGId;  // eStage
    };

    struct Song {
        int32_t mGId;
        int32_t mLevel;
        DanceStyle mDanceStyle;
        int32_t mSku;
        float mPreviewStartTime;  // seconds into the song where the preview starts
        int32_t mType;
        int32_t mCheat;
    };

    // A timed combo of swing gestures, in five alternative move sets.
    struct Sequence {
        int32_t mGId;
        DanceStyle mDanceStyle;
        int32_t mLevel;
        SwingId mSwings[kNumMoveSets][kNumMoveSlots];  // -1 where no motion was given
        int32_t mChosenMoveSet[kNumDancers];           // 0-4, per dancer
        int32_t mMotionCount[kNumMoveSets];            // 0-5
    };

    struct Displacement {
        int32_t mGId;
        int32_t mLevel;
    };

    // A continuous dance move cycled on the beat.
    struct Groovy {
        int32_t mGId;
        int32_t mHalId;  // text id of the move's description
        int32_t mLevel;
        int32_t mCueSoundId;
        int32_t mMetronomeType;
        DanceStyle mDanceStyle;
        int32_t mBeatCount;
        int32_t mAnimId;
        int32_t mGirlAnimBeatCount;
        int32_t mGirlFlourishAnimBeatCount;
        int32_t mGuyAnimBeatCount;
        int32_t mGuyFlourishAnimBeatCount;
        int32_t mTrainerAnimId;
        int32_t mTrainerAnimBeatCount;
    };

    // A gesture recognised by the support-vector classifiers.
    struct SvmMove {
        int32_t mSvmId;
        int32_t mGroovyId;  // index of the groovy move it stands for
    };

    // The item files, in the order they are read: sequences come before
    // their motions so that a motion can name a stored sequence.
    static constexpr int kNumItemFiles = 8;
    static const char* const sItemFileNames[kNumItemFiles];

    // The text of one item file already in memory; a null text stands for a
    // file that is missing.
    struct tItemFileText {
        const char* mBytes;
        int mSize;
    };

    // Allocates the database in MEM2 and reads the item files into it. The
    // instance is null when the allocation fails.
    static ItemDB* Create();
    static ItemDB* Instance() { return spInstance; }

    // Reads the eight item files from the disc.
    ItemDB();
    // Reads the eight item files from texts in memory, in the same order and
    // with one reader, exactly as from the disc: for tools and tests.
    explicit ItemDB(const tItemFileText (&files)[kNumItemFiles]);
    ItemDB(const ItemDB&) = delete;
    ItemDB& operator=(const ItemDB&) = delete;

    void AddTexture(const Texture& texture);
    void AddStage(const Stage& stage);
    void AddSong(const Song& song);
    void AddSequence(const Sequence& sequence);
    void AddDisplacement(const Displacement& displacement);
    void AddGroovy(const Groovy& groovy);
    void AddSvmMove(const SvmMove& svmMove);
    // Stores a swing in the slot `moveIndex` of move set `moveSet` of a
    // stored sequence. Dropped when the sequence is not stored, the set or
    // slot lies outside the record, or the set already has five motions.
    void AddSequenceMotion(int sequenceIndex, int moveSet, int moveIndex, SwingId swing);

    int GetNumTextures() const { return mNumTextures; }
    int GetNumStages() const { return mNumStages; }
    int GetNumSongs() const { return mNumSongs; }
    int GetNumSequences() const { return mNumSequences; }
    int GetNumDisplacements() const { return mNumDisplacements; }
    int GetNumGroovies() const { return mNumGroovies; }
    int GetNumSvmMoves() const { return mNumSvmMoves; }

    // By index; callers keep the index within 0 <= index < count.
    const Texture* GetTexture(int index) const { return &mTextures[index]; }
    const Stage* GetStage(int index) const { return &mStages[index]; }
    const Song* GetSongAtIndex(int index) const { return &mSongs[index]; }
    const Sequence* GetSequence(int index) const { return &mSequences[index]; }
    const Displacement* GetDisplacement(int index) const { return &mDisplacements[index]; }
    const Groovy* GetGroovy(int index) const { return &mGroovies[index]; }
    const SvmMove* GetSvmMove(int index) const { return &mSvmMoves[index]; }

    // The first song with this G_ID, or null.
    const Song* GetSongWithId(int id) const;
    // The first sequence of this level and style. When none matches, a
    // record whose G_ID is -1, which every user rejects as an index.
    const Sequence* GetSequence(int level, DanceStyle style) const;

    // Gives the dancer a random move set (0-4) of the sequence, drawn from
    // the engine's generator.
    void PickRandomSequenceMoveSetIndex(eDancer dancer, int sequenceIndex);

    static ItemDB* spInstance;

private:
    void ClearCounts();

    int32_t mNumTextures;
    Texture mTextures[kMaxTextures];
    int32_t mNumStages;
    Stage mStages[kMaxStages];
    int32_t mNumSongs;
    Song mSongs[kMaxSongs];
    int32_t mNumSequences;
    Sequence mSequences[kMaxSequences];
    int32_t mNumDisplacements;
    Displacement mDisplacements[kMaxDisplacements];
    int32_t mNumGroovies;
    Groovy mGroovies[kMaxGroovies];
    int32_t mNumSvmMoves;
    SvmMove mSvmMoves[kMaxSvmMoves];
};
