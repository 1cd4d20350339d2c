#pragma once

// The reader of the item files. A record is an element whose tag names the
// record kind; each field is a child element whose tag names the field and
// whose character data is the value. Tags are matched without regard to
// case; elements the table does not know, and fields outside a record, are
// passed over. One reader object reads all eight files, and its state (tag
// stack, current record) carries from one file to the next.
//
// Every record kind is read the same way, so one builder serves them all:
// Start restores the kind's defaults, Data stores the text of a field the
// kind has (the kind's field table names the tag and the member), End hands
// the record to the database.

#include <cmath>
#include <cstdint>

#include "core/xml/BlockParseXML.h"
#include "core/xml/XMLBlock.h"
#include "gamedata/itemdb/ItemDB.h"

class ItemDBParseXML : public cBlockParseXML {
public:
    enum eTag : int {
        kTagExportTextures = 0,
        kTagExportSongs,
        kTagExportStages,
        kTagExportSequences,
        kTagExportSequenceMotions,
        kTagExportDisplacements,
        kTagExportGroovyMoves,
        kTagExportSvmMoves,
        kTagHeader,
        kTagGId,
        kTagName,
        kTagPrice,
        kTagCharacter,
        kTagBodyPart,
        kTagMesh,
        kTagVariation,
        kTagHidden,
        kTagGlitters,
        kTagMultiplier,
        kTagDifficulty,
        kTagSongId,
        kTagPreviewStartTime,
        kTagUserDifficultyId,
        kTagMedalId,
        kTagPoints,
        kTagLevel,
        kTagNumSwings,
        kTagRelativeId,
        kTagChoreographyRating,
        kTagNbPlayer,
        kTagCueSoundId,
        kTagMetronomeType,
        kTagAnimId,
        kTagDanceStyle,
        kTagSvmId,
        kTagGroovyId,
        kTagHalId,
        kTagMoveIndex,
        kTagMoveSetIndex,
        kTagMotion,
        kTagBeatCount,
        kTagGirlAnimBeatCount,
        kTagGirlFlourishAnimBeatCount,
        kTagGuyAnimBeatCount,
        kTagGuyFlourishAnimBeatCount,
        kTagTrainerAnimId,
        kTagTrainerAnimBeatCount,
        kTagSku,
        kTagType,
        kTagCheat,
        kNumTags
    };
    static const tXMLTagInfo saTagInfo[kNumTags];

    using Block = cXMLDatabaseBlock<ItemDB>;

    // A motion of a sequence: the sequence (by index), the move set and slot
    // it fills, and the swing.
    struct SequenceMotion {
        int32_t mSequenceIndex;
        int32_t mMoveSet;
        int32_t mMoveIndex;
        int32_t mSwing;
    };

    // One field of a record kind: the tag that names it and the member its
    // text is stored into.
    template <class Record>
    class Field {
    public:
        constexpr Field(int tag, int32_t Record::*member) : mTag(tag), mInt(member) {}
        constexpr Field(int tag, float Record::*member) : mTag(tag), mFloat(member) {}
        constexpr Field(int tag, DanceStyle Record::*member) : mTag(tag), mStyle(member) {}

        int Tag() const { return mTag; }
        // False, with the record unchanged, when the number is beyond the
        // field's range: the item files come from outside, and a value
        // pinned to the largest integer is not what they meant.
        bool Set(Record& record, const char* text, int length) const;

    private:
        int mTag;
        int32_t Record::*mInt = nullptr;
        float Record::*mFloat = nullptr;
        DanceStyle Record::*mStyle = nullptr;
    };

    // What one record kind reads: the values a record starts from, its
    // fields, and how a finished record is stored.
    template <class Record>
    struct RecordLayout {
        const char* mName;  // the kind, as the messages call it
        Record mDefaults;
        const Field<Record>* mFields;
        int mNumFields;
        void (*mCommit)(ItemDB& database, const Record& record);
    };

    template <class Record>
    class RecordBlock final : public Block {
    public:
        RecordBlock(ItemDB* database, const RecordLayout<Record>& layout)
            : Block(database), mLayout(layout) {}

        void Start() override {
            mRecord = mLayout.mDefaults;
            mBadTag = -1;
        }
        // Tags the kind does not have are passed over.
        void Data(int tag, const char* text, int length) override {
            for (int i = 0; i < mLayout.mNumFields; ++i) {
                if (mLayout.mFields[i].Tag() == tag) {
                    if (!mLayout.mFields[i].Set(mRecord, text, length) && mBadTag < 0) {
                        mBadTag = tag;
                    }
                    return;
                }
            }
        }
        // A record with a number out of range is a bad record: it is
        // skipped with a message, and the others are kept.
        void End() override {
            if (mBadTag >= 0) {
                ReportBadRecord(mLayout.mName, mBadTag);
                return;
            }
            mLayout.mCommit(*mDatabase, mRecord);
        }

    private:
        const RecordLayout<Record>& mLayout;
        Record mRecord{};
        int mBadTag = -1;
    };

    using TextureBlock = RecordBlock<ItemDB::Texture>;
    using SongBlock = RecordBlock<ItemDB::Song>;
    using StageBlock = RecordBlock<ItemDB::Stage>;
    using SequenceBlock = RecordBlock<ItemDB::Sequence>;
    using SequenceMotionBlock = RecordBlock<SequenceMotion>;
    using DisplacementBlock = RecordBlock<ItemDB::Displacement>;
    using GroovyBlock = RecordBlock<ItemDB::Groovy>;
    using SvmMoveBlock = RecordBlock<ItemDB::SvmMove>;

    explicit ItemDBParseXML(ItemDB* database);

    // A missing file is reported in one line and read as empty.
    bool ParseXmlFile(const char* fileName) override;

    // True when `text` reads as an integer inside 32 bits, as the reader
    // reads it (spaces, a sign, digits, anything after them ignored).
    static bool FitsInt32(const char* text);
    static void ReportBadRecord(const char* kind, int tag);
    static void Report(const char* format, ...);

private:
    cXMLRecordBlock* BlockForTag(int tag) override;

    // The record kinds' layouts, in ItemDBBlocks.cpp.
    static const RecordLayout<ItemDB::Texture> saTextureLayout;
    static const RecordLayout<ItemDB::Song> saSongLayout;
    static const RecordLayout<ItemDB::Stage> saStageLayout;
    static const RecordLayout<ItemDB::Sequence> saSequenceLayout;
    static const RecordLayout<SequenceMotion> saSequenceMotionLayout;
    static const RecordLayout<ItemDB::Displacement> saDisplacementLayout;
    static const RecordLayout<ItemDB::Groovy> saGroovyLayout;
    static const RecordLayout<ItemDB::SvmMove> saSvmMoveLayout;

    TextureBlock mTextureBlock;
    SongBlock mSongBlock;
    StageBlock mStageBlock;
    SequenceBlock mSequenceBlock;
    SequenceMotionBlock mSequenceMotionBlock;
    DisplacementBlock mDisplacementBlock;
    GroovyBlock mGroovyBlock;
    SvmMoveBlock mSvmMoveBlock;
};

template <class Record>
bool ItemDBParseXML::Field<Record>::Set(Record& record, const char* text, int length) const {
    if (mFloat != nullptr) {
        float value = 0.0f;
        tXMLBlock::SetTag(value, text, length);
        if (!std::isfinite(value)) {
            return false;
        }
        record.*mFloat = value;
        return true;
    }
    if (!FitsInt32(text)) {
        return false;
    }
    int value = 0;
    tXMLBlock::SetTag(value, text, length);
    if (mInt != nullptr) {
        record.*mInt = value;
    } else {
        // A dance style is read as an integer; any value is kept.
        record.*mStyle = static_cast<DanceStyle>(value);
    }
    return true;
}
