#pragma once

// The reader of the item files. A record is an element whose tag names the
// record kind; each field is a child element whose tag names the field and
// whose character data is the value. Tags are matched without regard to
// case; elements the table does not know, and fields outside a record, are
// passed over. One reader object reads all eight files, and its state (tag
// stack, current record) carries from one file to the next.

#include "core/xml/ParseXML.h"
#include "gamedata/itemdb/ItemDB.h"

class ItemDBParseXML : public cParseXML {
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

    // One kind of record: Start sets the defaults, Data stores the text of a
    // field, End hands the record to the database.
    class Block {
    public:
        explicit Block(ItemDB* database) : mDatabase(database) {}
        virtual ~Block() = default;
        virtual void Start() = 0;
        virtual void Data(int tag, const char* text, int length) = 0;
        virtual void End() = 0;

    protected:
        ItemDB* mDatabase;
    };

    class TextureBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Texture mRecord{};
    };

    class SongBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Song mRecord{};
    };

    class StageBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Stage mRecord{};
    };

    class SequenceBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Sequence mRecord{};
    };

    class SequenceMotionBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        int mSequenceIndex = -1;
        int mMoveSet = -1;
        int mMoveIndex = -1;
        int mSwing = -1;
    };

    class DisplacementBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Displacement mRecord{};
    };

    class GroovyBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::Groovy mRecord{};
    };

    class SvmMoveBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        ItemDB::SvmMove mRecord{};
    };

    explicit ItemDBParseXML(ItemDB* database);

    bool ParseXmlFile(const char* fileName) override;
    void OnStartElement(const char* name) override;
    void OnEndElement(const char* name) override;
    void OnCharacters(const char* text, int length) override;
    const tXMLTagInfo* GetTagInfo(int tag) const override;

    void StartBlock(Block* block);
    void EndBlock();

private:
    Block* BlockForTag(int tag);

    Block* mCurrentBlock;
    TextureBlock mTextureBlock;
    SongBlock mSongBlock;
    StageBlock mStageBlock;
    SequenceBlock mSequenceBlock;
    SequenceMotionBlock mSequenceMotionBlock;
    DisplacementBlock mDisplacementBlock;
    GroovyBlock mGroovyBlock;
    SvmMoveBlock mSvmMoveBlock;
};
