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
        void Set(Record& record, const char* text, int length) const;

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

        void Start() override { mRecord = mLayout.mDefaults; }
        // Tags the kind does not have are passed over.
        void Data(int tag, const char* text, int length) override {
            for (int i = 0; i < mLayout.mNumFields; ++i) {
                if (mLayout.mFields[i].Tag() == tag) {
                    mLayout.mFields[i].Set(mRecord, text, length);
                    return;
                }
            }
        }
        void End() override { mLayout.mCommit(*mDatabase, mRecord); }

    private:
        const RecordLayout<Record>& mLayout;
        Record mRecord{};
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

    bool ParseXmlFile(const char* fileName) override;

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
void ItemDBParseXML::Field<Record>::Set(Record& record, const char* text, int length) const {
    if (mInt != nullptr) {
        tXMLBlock::SetTag(record.*mInt, text, length);
    } else if (mFloat != nullptr) {
        tXMLBlock::SetTag(record.*mFloat, text, length);
    } else {
        // A dance style is read as an integer; any value is kept.
        int value = 0;
        tXMLBlock::SetTag(value, text, length);
        record.*mStyle = static_cast<DanceStyle>(value);
    }
}
